#!/bin/sh
# winesession.sh start|stop WINE WINHELP DIR [XVFB]: Wine for a test run,
# with its state in DIR.  Given XVFB, an X server of the run's own, on a
# display that it picks free and names in DIR/display, serves Wine's console
# windows.  The prefix ($WINEPREFIX) is made, and one program is kept
# running, so that Wine's own processes stay up between the tests instead
# of starting again for each.  stop ends it all.
set -u
wine=$2 help=$3 dir=$4 xvfb=${5:-}

case $1 in
start)
	rm -rf "$dir"
	mkdir -p "$dir"
	unset DISPLAY
	if [ -n "$xvfb" ]; then
		# The server writes its display's number once it takes connections.
		"$xvfb" -displayfd 3 -nolisten tcp -screen 0 1024x768x24 \
			3>"$dir/displayfd" </dev/null >/dev/null 2>&1 &
		echo $! >"$dir/xvfb.pid"
		i=0
		until n=$(sed -n '/^[0-9][0-9]*$/p' "$dir/displayfd") && [ -n "$n" ]; do
			if ! kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null || [ "$i" -ge 400 ]; then
				echo "Xvfb did not start" >&2
				exit 1
			fi
			i=$((i + 1))
			sleep 0.05
		done
		export DISPLAY=":$n"
		echo "$DISPLAY" >"$dir/display"
	fi
	# Wine's server outlives the command that starts it: none of them may
	# hold the test runner's output open.
	if ! "$wine" wineboot --init </dev/null >"$dir/wineboot.log" 2>&1; then
		cat "$dir/wineboot.log"
		exit 1
	fi
	# The server writes the prefix's registry as it ends: a test copies it.
	"${wine%/*}/wineserver" -w
	# shellcheck disable=SC1003 # tr's \\ is one backslash
	release=Z:$(printf '%s' "$dir/release" | tr / '\\')
	"$wine" "$help" idle "$release" </dev/null >"$dir/idle.log" 2>&1 &
	# Up before any test starts a program of its own beside it.
	i=0
	until grep -q '^idle' "$dir/idle.log"; do
		if [ "$i" -ge 1200 ]; then
			echo "Wine did not start $help" >&2
			exit 1
		fi
		i=$((i + 1))
		sleep 0.05
	done
	;;
stop)
	touch "$dir/release"
	"${wine%/*}/wineserver" -k 2>/dev/null
	[ ! -s "$dir/xvfb.pid" ] || kill "$(cat "$dir/xvfb.pid")" 2>/dev/null
	;;
esac
exit 0
