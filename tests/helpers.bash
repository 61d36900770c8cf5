# Shared by the black-box suites.  The program under test is $TOLYNX, run
# through $TOLYNX_RUNNER where set: Wine or qemu for a cross build.  A name
# ending in .exe is the Windows build, run under Debian's Wine.  Fixtures
# are made in each test's own scratch folder, with printf's octal escapes.
# System error texts and numbers are the platform's: on Linux ENOENT 2,
# EIO 5, EACCES 13, EISDIR 21, EFBIG 27, ESPIPE 29; the Windows C runtime's
# and Wine's are noted where they differ.

# shellcheck disable=SC2059 # fixtures are printf formats, as MS and LYNX
MS='\254\252\002\000'
LYNX='\254\252\002\001'

# Each suite's setup starts with this.
tolynx_setup()
{
	: "${TOLYNX:?TOLYNX must name the program under test}"
	# bats before 1.4, as Ubuntu 22.04 has it, gives no folder per test.
	if [ -z "${BATS_TEST_TMPDIR:-}" ]; then
		BATS_TEST_TMPDIR=$(mktemp -d "${BATS_TMPDIR:-/tmp}/tolynx.XXXXXX")
		own_tmpdir=1
	fi
	scratch=() # folders made outside BATS_TEST_TMPDIR, gone at teardown
	started=() # processes started in the background, ended at teardown (track)
	prefixes=() # Wine prefixes of a test's own, whose servers end at teardown
	TOLYNX=$(realpath "$TOLYNX")
	[ -z "${NOARGV:-}" ] || NOARGV=$(realpath "$NOARGV")
	[ -z "${WINHELP:-}" ] || WINHELP=$(realpath "$WINHELP")
	# The build names strace, or none where it has none; by hand, PATH.
	STRACE=${STRACE-$(command -v strace || true)}
	DROPBEAR=${DROPBEAR:-$(command -v dropbear || echo /usr/sbin/dropbear)}
	DROPBEARKEY=${DROPBEARKEY:-$(command -v dropbearkey || echo /usr/bin/dropbearkey)}
	runner=()
	read -ra runner <<<"${TOLYNX_RUNNER:-}"
	win=
	nl=$'\n'
	if [[ $TOLYNX == *.exe ]]; then
		win=1
		nl=$'\r\n' # the console's text mode
		((${#runner[@]})) || runner=(/usr/lib/wine/wine64)
		set -a
		# shellcheck source=tests/wine.env
		. "$BATS_TEST_DIRNAME/wine.env"
		set +a
		# The display of the session's X server, where it runs one.
		if [ -s "${WINESESSION:-}/display" ]; then
			DISPLAY=$(cat "$WINESESSION/display")
			export DISPLAY
		fi
	fi
	cd "$BATS_TEST_TMPDIR" || return
}

# since PID: the start time of process PID, which tells it from a later
# one that takes its pid; nothing when there is none.
since()
{
	local l
	{ read -r l <"/proc/$1/stat"; } 2>/dev/null || return 0
	# After the name, which may hold blanks: the start time is the 20th.
	l=${l##*) }
	read -ra l <<<"$l"
	echo "${l[19]}"
}

# track PID: process PID, which the test started, is ended at teardown if
# it runs still, that process and never another that took its pid since.
track()
{
	started+=("$1:$(since "$1")")
}

teardown()
{
	local p
	# A test that failed halfway may leave one waiting.
	for p in "${started[@]}"; do
		[ -z "${p#*:}" ] || [ "$(since "${p%%:*}")" != "${p#*:}" ] ||
			kill -KILL "${p%%:*}" 2>/dev/null || true
	done
	for p in "${prefixes[@]}"; do
		WINEPREFIX=$p "${runner[0]%/*}/wineserver" -k 2>/dev/null || true
	done
	((${#scratch[@]} == 0)) || rm -rf "${scratch[@]}"
	[ -z "${own_tmpdir:-}" ] || rm -rf "$BATS_TEST_TMPDIR"
}

native_only()
{
	[ -z "$win" ] || skip "$1"
}

windows_only()
{
	[ -n "$win" ] || skip "$1"
}

# direct_only WHY: skip where the program runs under an emulator.
direct_only()
{
	((${#runner[@]} == 0)) || skip "$1"
}

# can_strace: whether strace can trace the program itself, and ready for it.
can_strace()
{
	((${#runner[@]} == 0)) && [ -n "$STRACE" ] || return 1
	# LeakSanitizer cannot run under ptrace.
	export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
}

# need_strace: skip unless strace can trace the program itself.
need_strace()
{
	direct_only "strace would trace the emulator"
	[ -n "$STRACE" ] || skip "strace is not installed"
	can_strace
}

# prog ARG...: run the program under test.
prog()
{
	"${runner[@]}" "$TOLYNX" "$@"
}

# tx ARG...: run the program; its streams land in out and err, its status in rc.
tx()
{
	rc=0
	prog "$@" >out 2>err || rc=$?
}

# same FILE TEXT: FILE holds exactly TEXT, each newline the platform's.
same()
{
	local want=${2//$'\n'/$nl}
	if ! printf '%s' "$want" | cmp -s - "$1"; then
		echo "$1 differs; want:"
		printf '%s' "$want" | od -c
		echo "got:"
		od -c "$1"
		return 1
	fi
}

# check STATUS OUT ERR: the last run's status and both streams, byte for byte.
check()
{
	[ "$rc" -eq "$1" ] || { echo "status $rc, want $1"; cat err; return 1; }
	same out "$2"
	same err "$3"
}

# bytes FILE OCTAL: FILE's whole contents are the bytes that OCTAL spells.
bytes()
{
	printf "$2" >"$BATS_TEST_TMPDIR/.want"
	if ! cmp -s "$BATS_TEST_TMPDIR/.want" "$1"; then
		echo "$1: want $(od -An -tx1 "$BATS_TEST_TMPDIR/.want"), got $(od -An -tx1 "$1")"
		return 1
	fi
}

# all_lynx FILE...: every FILE holds the Lynx header and nothing else.
all_lynx()
{
	local n
	(($#)) || return 0
	for n in "$@"; do printf "$LYNX"; done >"$BATS_TEST_TMPDIR/.want"
	cat "$@" | cmp - "$BATS_TEST_TMPDIR/.want"
}

# many N FORMAT: makes N MS files named by printf FORMAT of 0 to N-1, in
# the array names.  No command per file: a test may make thousands.
many()
{
	local i n
	names=()
	for ((i = 0; i < $1; i++)); do
		printf -v n "$2" "$i"
		names+=("$n")
		printf "$MS" >"$n"
	done
}

# switch_all NAME...: every NAME, made an MS file, is switched in one run
# and reported under its name exactly.
switch_all()
{
	local n want=
	for n in "$@"; do
		printf "$MS" >"./$n"
		want+="$n was successfully altered"$'\n'
	done
	tx "$@"
	check 0 "$want" ''
	for n in "$@"; do
		bytes "./$n" "$LYNX"
	done
}

# console CMD: run CMD in a terminal, which Wine makes the program's
# console, and keep the text shown, without Wine's cursor sequences and
# the terminal's carriage returns.
console()
{
	script -qec "$1" /dev/null </dev/null >typescript || true
	sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' typescript >shown
}

# winpath FILE: FILE's path as a Windows program sees it through Wine.
winpath()
{
	local p
	p=$(realpath "$1")
	printf 'Z:%s' "${p//\//\\}"
}

# hold FILE [PROG]: a Windows program (winhelp, or its copy PROG) holds
# FILE open, sharing nothing, as a program using it would, until release.
hold()
{
	local i
	rm -f release
	"${runner[@]}" "${2:-$WINHELP}" hold "$1" release >holding 2>&1 &
	holder=$!
	for ((i = 0; i < 1200; i++)); do
		grep -q '^held' holding && return 0
		kill -0 "$holder" 2>/dev/null || break
		sleep 0.05
	done
	echo "$1 was not held:"
	cat holding
	return 1
}

release()
{
	touch release
	wait "$holder"
}

# userprefix DIR UID: a Wine prefix DIR/pfx for user UID, who may not use
# another's.  The run's own is linked file by file, with the folders and
# the files that Wine writes the user's own; a new one where there is none.
userprefix()
{
	local p=$1/pfx
	if [ -d "${WINEPREFIX:-}" ]; then
		cp -al "$WINEPREFIX" "$p" 2>/dev/null || cp -a "$WINEPREFIX" "$p"
		rm -f "$p/wineserver" "$p"/*.reg "$p/.update-timestamp"
		cp "$WINEPREFIX"/*.reg "$WINEPREFIX/.update-timestamp" "$p/"
		find "$p" -type d -exec chown "$2" {} +
		chown "$2" "$p"/*.reg "$p/.update-timestamp"
	else
		# Made before the run, so that none of Wine's start-up talk
		# reaches the captured streams.
		setpriv --reuid="$2" --regid="$2" --clear-groups env HOME="$1" WINEPREFIX="$p" \
			"${runner[@]}" wineboot --init >/dev/null 2>&1
	fi
}

# switched NAME...: the NAMEs whose ruleset byte is Lynx, one a line, in
# the order given.  Each NAME must hold a header alone: one od reads them.
switched()
{
	local i hdr
	mapfile -t hdr < <(cat -- "$@" | od -An -v -tx1 -w4)
	if ((${#hdr[@]} != $# || $(cat -- "$@" | wc -c) != 4 * $#)); then
		echo "switched: not every file is a 4-byte header" >&2
		return 1
	fi
	for ((i = 0; i < $#; i++)); do
		[ "${hdr[i]}" != ' ac aa 02 01' ] || printf '%s\n' "${@:i+1:1}"
	done
}

# alive PID: whether process PID runs still: neither gone nor a zombie
# that its parent has yet to reap.
alive()
{
	local st
	st=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) && [ "$st" != Z ]
}

# ended PID: waits, a minute at most, until process PID has ended; fails
# if it has not.
ended()
{
	local i
	for ((i = 0; i < 1200; i++)); do
		alive "$1" || return 0
		sleep 0.05
	done
	! alive "$1"
}

# pidfrom FILE: waits until FILE holds the pid that a process the test
# started writes there, and prints it.
pidfrom()
{
	local i
	for ((i = 0; i < 1200; i++)); do
		[ ! -s "$1" ] || break
		sleep 0.05
	done
	cat "$1"
}

# waitin PID WHERE: wait until process PID sleeps in the kernel at WHERE,
# as its wchan names it (pipe_read: the read of a FIFO or a pipe).
waitin()
{
	local i
	for ((i = 0; i < 1200; i++)); do
		[[ $(cat "/proc/$1/wchan" 2>/dev/null) != *"$2"* ]] || return 0
		kill -0 "$1" 2>/dev/null || break
		sleep 0.05
	done
	echo "process $1 did not come to wait at $2"
	return 1
}

# recipe NAME: the manual's example marked NAME, as a reader types it.
recipe()
{
	sh "$BATS_TEST_DIRNAME/../tools/recipe.sh" "$1"
}

# onpath: tolynx on PATH, as the manual's examples name it: the program
# under test, through its runner.  Each run notes its pid and start time
# in runs, so that a test can wait for every run it caused, on whatever
# machine of the test's own it ran; while the file held exists, each run
# waits to begin.
onpath()
{
	mkdir -p bin
	{
		echo '#!/bin/sh'
		# shellcheck disable=SC2016 # the wrapper's own $$, at its run
		printf 'echo "$$ $(cut -d" " -f22 /proc/$$/stat)" >>%q\n' "$BATS_TEST_TMPDIR/runs"
		printf 'while [ -e %q ]; do sleep 0.01; done\n' "$BATS_TEST_TMPDIR/held"
		printf 'exec'
		printf ' %q' "${runner[@]}" "$TOLYNX"
		echo ' "$@"'
	} >bin/tolynx
	chmod +x bin/tolynx
	PATH=$PWD/bin:$PATH
	# GNU parallel keeps its state here, not in the home folder.
	export PARALLEL_HOME=$BATS_TEST_TMPDIR/parallel
}

# sshhosts: host1 and host2, two names for an ssh server of the test's own
# on 127.0.0.1, which stand for two machines that mount the same folder;
# GNU parallel reaches them through $d/ssh, which notes each login in
# $d/logins.  Dropbear, run as the user who runs the test, logs that user
# in under a name of the test's own: nss_wrapper gives it a passwd entry
# whose home is in the test's folder, with the test's key and a .bashrc,
# read for a command over ssh, that puts tolynx on PATH; GNU parallel's
# remote job files go to a folder of the test's too.  Nothing outside
# the test's folder is written or read for it.  After onpath.
sshhosts()
{
	local i try port
	d=$BATS_TEST_TMPDIR/ssh
	mkdir -m 700 "$d" "$d/home" "$d/home/.ssh"
	ssh-keygen -q -t ed25519 -N '' -f "$d/userkey"
	cp "$d/userkey.pub" "$d/home/.ssh/authorized_keys"
	"$DROPBEARKEY" -t ed25519 -f "$d/hostkey" >/dev/null 2>&1
	printf 'tolynx:x:%s:%s:tolynx test:%s:/bin/bash\n' "$(id -u)" "$(id -g)" "$d/home" >"$d/passwd"
	printf 'tolynx:x:%s:\n' "$(id -g)" >"$d/group"
	# shellcheck disable=SC2016 # $PATH is the login's, at its login
	printf 'PATH=%q:$PATH\n' "$PWD/bin" >"$d/home/.bashrc"
	# GNU parallel's wrapper writes each remote job into a file there, by
	# default in /tmp; a job stopped before it began leaves it behind.
	mkdir "$d/tmp"
	export PARALLEL_REMOTE_TMPDIR=$d/tmp
	for ((try = 0; try < 10; try++)); do
		port=$((20000 + RANDOM % 20000))
		rm -f "$d/pid"
		LD_PRELOAD=libnss_wrapper.so NSS_WRAPPER_PASSWD=$d/passwd NSS_WRAPPER_GROUP=$d/group \
			"$DROPBEAR" -F -s -m -j -k -E -r "$d/hostkey" -p "127.0.0.1:$port" -P "$d/pid" \
			</dev/null >/dev/null 2>"$d/dropbear.log" 3>&- &
		track "$!"
		# Its pid file comes once it listens; on a port in use it ends.
		for ((i = 0; i < 1200; i++)); do
			[ ! -s "$d/pid" ] || break 2
			alive "$!" || break
			sleep 0.05
		done
	done
	[ -s "$d/pid" ] || { echo "no ssh server:"; cat "$d/dropbear.log"; return 1; }
	cat >"$d/ssh_config" <<CONF
Host host1 host2
	HostName 127.0.0.1
	Port $port
	User tolynx
	IdentityFile $d/userkey
	IdentitiesOnly yes
	BatchMode yes
	StrictHostKeyChecking no
	UserKnownHostsFile /dev/null
	LogLevel ERROR
CONF
	# The ssh that parallel runs, which notes the machine it logs in to.
	printf '#!/bin/sh\necho "$*" >>%q\nexec ssh -F %q "$@"\n' "$d/logins" "$d/ssh_config" >"$d/ssh"
	chmod +x "$d/ssh"
	export PARALLEL_SSH=$d/ssh
}

# collection MS JUNK: a folder data of MS files, in data/m, and files
# that are not .dat files, in data/j, with long names; their names, sorted,
# in ms.txt and junk.txt.
collection()
{
	local i n
	rm -rf data
	mkdir -p data/m data/j
	for ((i = 0; i < $1; i++)); do
		printf -v n 'data/m/level-%050d.dat' "$i"
		printf "$MS" >"$n"
	done
	for ((i = 0; i < $2; i++)); do
		printf -v n 'data/j/notes-%050d.dat' "$i"
		printf 'junk' >"$n"
	done
	find data/m -name '*.dat' | sort >ms.txt
	find data/j -name '*.dat' | sort >junk.txt
}

# whole REPORT: each line of REPORT is whole, a success line for an MS
# file or a refusal for a junk one, and each file has exactly one.
whole()
{
	tr -d '\r' <"$1" >"$BATS_TEST_TMPDIR/.lines"
	if grep -vxE 'data/m/level-[0-9]{50}\.dat was successfully altered|data/j/notes-[0-9]{50}\.dat is not a valid \.dat file' "$BATS_TEST_TMPDIR/.lines"; then
		echo "$1: lines cut or merged"
		return 1
	fi
	sed -E 's/ (was successfully altered|is not a valid \.dat file)$//' "$BATS_TEST_TMPDIR/.lines" |
		sort | diff <(sort ms.txt junk.txt) -
}

# collected: every MS file of the collection is switched, and every other
# file untouched.
collected()
{
	local n names
	mapfile -t names <ms.txt
	all_lynx "${names[@]}"
	mapfile -t names <junk.txt
	cat -- "${names[@]}" | cmp - <(for n in "${names[@]}"; do printf 'junk'; done)
}
