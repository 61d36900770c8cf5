#!/usr/bin/env bats
# Black-box tests of the built program on every platform; the helpers and
# the conventions are in helpers.bash, the Windows console's own tests in
# windows.bats.

# shellcheck disable=SC2059,SC2030,SC2031
# Fixtures are printf formats ($MS, $LYNX, the tables' octal escapes);
# bats runs each test in a subshell of its own.  Sourced, not loaded, so
# that shellcheck -x reads the helpers, which set runner and the rest, and
# a misspelt name shows.
# shellcheck source=tests/helpers.bash
source "$BATS_TEST_DIRNAME/helpers.bash"

setup()
{
	tolynx_setup
}

@test "no file named: usage line with argument 0, status 127" {
	tx
	if [ -n "$win" ]; then
		# Argument 0 is the program's Windows path, as Wine maps it.
		check 127 '' "Usage: Z:${TOLYNX//\//\\} DATFILE ..."$'\n'
	else
		check 127 '' "Usage: $TOLYNX DATFILE ..."$'\n'
		if ((${#runner[@]})); then
			"${runner[@]}" -0 'my tolynx' "$TOLYNX" >out 2>err && rc=0 || rc=$? # qemu sets it
		else
			(exec -a 'my tolynx' "$TOLYNX") >out 2>err && rc=0 || rc=$?
		fi
		check 127 '' $'Usage: my tolynx DATFILE ...\n'
	fi
	[ "$(ls)" = $'err\nout' ]
}

@test "no argument 0 at all: the usage line names tolynx" {
	native_only "Windows always has a command line"
	direct_only "an emulator always passes argument 0"
	[ -n "${NOARGV:-}" ] || skip "NOARGV names no helper"
	rc=0
	"$NOARGV" "$TOLYNX" >out 2>err || rc=$?
	check 127 '' $'Usage: tolynx DATFILE ...\n'
}

@test "each header gets its verdict, and only an MS file changes, at offset 3" {
	# name | bytes | status | message after the name, or "ok" | bytes after
	while IFS='|' read -r name in st msg after; do
		printf "$in" >"$name"
		# Only a switched file gets a new modification time.
		touch -d @1000000000 "$name"
		tx "$name"
		if [ "$msg" = ok ]; then
			check "$st" "$name was successfully altered"$'\n' ''
			[ "$(stat -c %Y "$name")" -gt 1000000000 ] || { echo "case $name: the time kept"; return 1; }
		else
			check "$st" '' "$name$msg"$'\n'
			[ "$(stat -c %Y "$name")" -eq 1000000000 ] || { echo "case $name: a new time"; return 1; }
		fi
		bytes "$name" "$after" || { echo "case $name"; return 1; }
	done <<'EOF'
empty||126| is not a valid .dat file|
one|\254|126| is not a valid .dat file|\254
sig|\254\252\002|126| is not a valid .dat file|\254\252\002
ms4|\254\252\002\000|0|ok|\254\252\002\001
msbody|\254\252\002\000\000\377body\n\r\n\032|0|ok|\254\252\002\001\000\377body\n\r\n\032
lynx|\254\252\002\001rest|125| is already set for the Lynx ruleset|\254\252\002\001rest
r2|\254\252\002\002|125| is not set for the MS ruleset|\254\252\002\002
rff|\254\252\002\377xy|125| is not set for the MS ruleset|\254\252\002\377xy
bad0|\253\252\002\000|126| is not a valid .dat file|\253\252\002\000
bad1|\254\253\002\000|126| is not a valid .dat file|\254\253\002\000
bad2|\254\252\003\000|126| is not a valid .dat file|\254\252\003\000
text|hello, world\n|126| is not a valid .dat file|hello, world\n
EOF
}

@test "a large MS file keeps its length and every byte but offset 3" {
	{ printf "$MS"; head -c 3000000 /dev/urandom; } >big
	{ printf "$LYNX"; tail -c +5 big; } >want
	tx big
	check 0 $'big was successfully altered\n' ''
	cmp big want
}

@test "the run status is the last failure's, whatever follows it" {
	# names | status | stdout | stderr, each row on fresh files
	while IFS='|' read -r names st out err; do
		printf "$MS" >ms1
		printf "$MS" >ms2
		printf 'junk' >junk
		printf "$LYNX" >lynx
		read -ra args <<<"$names"
		tx "${args[@]}"
		printf -v out "$out"
		printf -v err "$err"
		check "$st" "$out" "$err" || { echo "case $names"; return 1; }
		bytes junk 'junk'
		bytes lynx "$LYNX"
	done <<'ROWS'
ms1 ms1|125|ms1 was successfully altered\n|ms1 is already set for the Lynx ruleset\n
junk ms2|126|ms2 was successfully altered\n|junk is not a valid .dat file\n
ms1 missing|2|ms1 was successfully altered\n|missing: No such file or directory\n
lynx junk|126||lynx is already set for the Lynx ruleset\njunk is not a valid .dat file\n
junk lynx|125||junk is not a valid .dat file\nlynx is already set for the Lynx ruleset\n
missing junk lynx ms1|125|ms1 was successfully altered\n|missing: No such file or directory\njunk is not a valid .dat file\nlynx is already set for the Lynx ruleset\n
junk missing|2||junk is not a valid .dat file\nmissing: No such file or directory\n
ROWS
}

@test "a name that does not exist is reported and not created" {
	tx nope -nope ''
	# An empty name keeps its colon: the line is still NAME, ": ", the text.
	check 2 '' $'nope: No such file or directory\n-nope: No such file or directory\n: No such file or directory\n'
	[ ! -e nope ] && [ ! -e -nope ]
}

@test "a directory is refused at the open" {
	mkdir dir
	tx dir
	# Windows opens no folder as a file and says "access denied"; the
	# Windows build says what the folder is, as Linux does.
	check 21 '' $'dir: Is a directory\n'
}

@test "devices hold no header and are not written" {
	if [ -n "$win" ]; then
		tx NUL nul
		check 126 '' $'NUL is not a valid .dat file\nnul is not a valid .dat file\n'
	else
		tx /dev/null /dev/full
		check 126 '' $'/dev/null is not a valid .dat file\n/dev/full is not a valid .dat file\n'
	fi
}

@test "a file without write permission is refused at the open, whatever its header" {
	# Root may write anything, so the program runs as nobody there.
	d=$(mktemp -d /tmp/tolynx-ro.XXXXXX)
	scratch+=("$d")
	chmod 755 "$d"
	printf "$MS" >"$d/ms"
	printf "$LYNX" >"$d/lynx"
	printf 'xy' >"$d/short"
	chmod 444 "$d/ms" "$d/lynx" "$d/short"
	as=()
	if [ "$(id -u)" -eq 0 ]; then
		as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
	fi
	rc=0
	if [ -n "$win" ]; then
		cp "$TOLYNX" "$d/prog.exe"
		wenv=(env)
		if ((${#as[@]})); then
			# Wine wants a prefix of nobody's own.
			chown 65534 "$d"
			userprefix "$d" 65534
			wenv+=(HOME="$d" WINEPREFIX="$d/pfx")
		fi
		(cd "$d" && "${as[@]}" "${wenv[@]}" "${runner[@]}" prog.exe ms lynx short) >out 2>err || rc=$?
		((${#as[@]} == 0)) || "${as[@]}" "${wenv[@]}" "${runner[0]%/*}/wineserver" -k >/dev/null 2>&1 || true
	else
		cp "$TOLYNX" "$d/prog"
		(cd "$d" && "${as[@]}" "${runner[@]}" ./prog ms lynx short) >out 2>err || rc=$?
	fi
	check 13 '' $'ms: Permission denied\nlynx: Permission denied\nshort: Permission denied\n'
	bytes "$d/ms" "$MS"
	bytes "$d/lynx" "$LYNX"
}

@test "a failed read is the system's report and error number" {
	# Reading the process's own memory at offset 0 fails: nothing is mapped there.
	tx /proc/self/mem
	if [ -n "$win" ]; then
		# Wine reports the EIO as a device that is not ready, which the
		# runtime calls EINVAL; the system's own words say what it is.
		check 22 '' $'/proc/self/mem: Not ready.\n'
	else
		check 5 '' $'/proc/self/mem: Input/output error\n'
	fi
}

@test "a FIFO's header gets its verdict, and an MS one fails at the seek" {
	# A FIFO opens for update and yields a header, but cannot seek.
	# Windows would take the byte as more data: the Windows build refuses
	# to seek on anything but a file on a disk, with ESPIPE as here.
	mkfifo fifo
	# bytes fed | status | message after the name
	while IFS='|' read -r fed st msg; do
		exec {w}<>fifo
		printf "$fed" >&"$w"
		tx fifo
		exec {w}>&-
		check "$st" '' "fifo$msg"$'\n' || { echo "fed $fed"; return 1; }
	done <<ROWS
$MS|29|: Illegal seek
$LYNX|125| is already set for the Lynx ruleset
junk|126| is not a valid .dat file
ROWS
}

@test "a symbolic link is followed: the file it points to is switched, and the link stays a link" {
	printf "$MS" >target
	ln -s target link
	tx link
	check 0 $'link was successfully altered\n' ''
	bytes target "$LYNX"
	[ -L link ] && [ "$(readlink link)" = target ]
}

@test "the superuser switches a file without write permission" {
	native_only "Wine refuses a read-only file to every user"
	printf "$MS" >ro
	chmod 444 ro
	# Outside root, root of a user namespace of the test's own.
	as=()
	if [ "$(id -u)" -ne 0 ]; then
		unshare -r true 2>/dev/null || skip "this machine gives the test no user namespace"
		as=(unshare -r)
	fi
	rc=0
	"${as[@]}" "${runner[@]}" "$TOLYNX" ro >out 2>err || rc=$?
	check 0 $'ro was successfully altered\n' ''
	bytes ro "$LYNX"
	[ "$(stat -c %a ro)" = 444 ]
}

@test "a file-size limit fails the write, and the run goes on" {
	native_only "Windows has no file-size limit"
	# With a limit of 0 the one-byte write fails with EFBIG, not a signal;
	# every stream is a pipe so that only the data files meet the limit.
	printf "$MS" >ms
	printf "$MS" >ms2
	{ { st=0; (ulimit -f 0; exec "${runner[@]}" "$TOLYNX" ms ms2) || st=$?; echo "$st" >rc; } | cat >out; } 2>&1 | cat >err
	rc=$(cat rc)
	check 27 '' $'ms: File too large\nms2: File too large\n'
	bytes ms "$MS"
	bytes ms2 "$MS"
}

@test "a file-size limit on stdout is reported at the end, after every file" {
	native_only "Windows has no file-size limit"
	names=()
	for ((i = 1; i <= 200; i++)); do
		names+=("f$i.dat")
		printf "$MS" >"f$i.dat"
	done
	# The data files are written at offset 3, below any limit; the log is not.
	rc=0
	(ulimit -f 1; exec "${runner[@]}" "$TOLYNX" "${names[@]}") >log 2>err || rc=$?
	[ "$rc" -eq 27 ] || { echo "status $rc"; cat err; return 1; }
	same err $'stdout: File too large\n'
	all_lynx "${names[@]}"
	# The log holds what fitted under the limit, from the first file on.
	head -n 1 log | grep -qx 'f1.dat was successfully altered'
}

@test "the status is the error number wherever standard error goes" {
	rc=0
	prog nope 2>/dev/null || rc=$?
	[ "$rc" -eq 2 ] || { echo "to /dev/null: $rc"; return 1; }
	rc=0
	prog nope 2>errfile || rc=$?
	[ "$rc" -eq 2 ] || { echo "to a file: $rc"; return 1; }
	prog nope 2>&1 | cat >/dev/null
	[ "${PIPESTATUS[0]}" -eq 2 ] || { echo "to a pipe: ${PIPESTATUS[0]}"; return 1; }
	cmd=$(printf '%q ' "${runner[@]}" "$TOLYNX")
	script -qec "${cmd}nope; echo rc=\$?" /dev/null </dev/null >typescript
	# Wine hides and shows the cursor around each write to its console.
	sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' typescript | grep -q '^rc=2' || { echo "to a terminal:"; cat -v typescript; return 1; }
}

@test "with a standard stream closed, no message lands in a data file" {
	# The data file may then get the stream's descriptor.
	printf 'junk' >junk
	printf "$LYNX" >lynx
	printf "$MS" >ms
	rc=0
	prog junk lynx ms 2>&- || rc=$?
	[ "$rc" -eq 125 ] || { echo "stderr closed: status $rc"; return 1; }
	bytes junk 'junk'
	bytes lynx "$LYNX"
	bytes ms "$LYNX"

	printf "$MS" >ms
	rc=0
	prog ms junk lynx >&- 2>err || rc=$?
	[ "$rc" -eq 125 ] || { echo "stdout closed: status $rc"; return 1; }
	same err $'junk is not a valid .dat file\nlynx is already set for the Lynx ruleset\nstdout: Bad file descriptor\n'
	bytes ms "$LYNX"
	bytes junk 'junk'
	bytes lynx "$LYNX"

	# With no line for stdout, a closed one loses nothing.
	rc=0
	prog junk lynx >&- 2>err || rc=$?
	[ "$rc" -eq 125 ] || { echo "stdout closed, nothing to write: status $rc"; return 1; }
	same err $'junk is not a valid .dat file\nlynx is already set for the Lynx ruleset\n'
}

@test "a lost success line fails the run, and every file is still handled" {
	# Far more output than a pipe holds, for a reader that leaves early;
	# too many for a Windows command line, where the program matches them.
	many 1500 'f%040d.dat'
	lots=("${names[@]}")
	[ -z "$win" ] || lots=('f*.dat')
	left=
	# how | names (MANY: the 1500) | lines that reach stdout | status | stderr
	while IFS='|' read -r how list seen st msg; do
		printf "$MS" >a
		printf "$MS" >b
		[ "$list" != MANY ] || for n in "${names[@]}"; do printf "$MS" >"$n"; done
		args=("${lots[@]}")
		[ "$list" = MANY ] || read -ra args <<<"$list"
		rc=0
		: >out
		case $how in
		full) prog "${args[@]}" >/dev/full 2>err || rc=$? ;;
		closed) prog "${args[@]}" >&- 2>err || rc=$? ;;
		# A reader that leaves after SEEN lines.
		leaves)
			prog "${args[@]}" 2>err | head -n "$seen" >out
			rc=${PIPESTATUS[0]}
			;;
		# The last place a write can fail: the close of stdout.
		close)
			if ! can_strace; then
				left+=" $how"
				continue
			fi
			"$STRACE" -o /dev/null -P "$(pwd -P)/log" -e inject=close:error=EIO \
				"$TOLYNX" "${args[@]}" >log 2>err || rc=$?
			cp log out
			;;
		esac
		named=("${names[@]}")
		[ "$list" = MANY ] || read -ra named <<<"${list/missing/}"
		want=$(printf '%s was successfully altered\n' "${named[@]}" | head -n "$seen")
		[ -z "$want" ] || want+=$'\n'
		printf -v msg "$msg"
		check "$st" "$want" "$msg" || { echo "case $how $list"; return 1; }
		all_lynx "${named[@]}" || { echo "case $how $list"; return 1; }
	done <<'ROWS'
full|a b|0|28|stdout: No space left on device\n
full|a missing b|0|2|missing: No such file or directory\nstdout: No space left on device\n
closed|a b|0|9|stdout: Bad file descriptor\n
closed|a missing b|0|2|missing: No such file or directory\nstdout: Bad file descriptor\n
leaves|MANY|1|32|stdout: Broken pipe\n
leaves|a b|2|0|
close|a b|2|5|stdout: Input/output error\n
close|missing|0|2|missing: No such file or directory\nstdout: Input/output error\n
ROWS
	[ -z "$left" ] || skip "rows that need strace of the program itself:$left"
}

@test "every call on the file can fail: the system's report and number, the file untouched" {
	need_strace
	f=$(pwd -P)/ms
	# call | error | bytes before | status | stderr after the name | bytes
	# after.  One error a call, the open's three for the variety of
	# numbers; CALL+CALL fails both, and the first failure is the one told.
	while IFS='|' read -r call err before st msg after; do
		printf "$before" >"$f"
		IFS=+ read -ra calls <<<"$call"
		IFS=+ read -ra errs <<<"$err"
		inj=()
		for i in "${!calls[@]}"; do inj+=(-e "inject=${calls[i]}:error=${errs[i]}"); done
		rc=0
		# shellcheck disable=SC2094 # $f is the program's file, not a stream's
		"$STRACE" -o /dev/null -P "$f" "${inj[@]}" "$TOLYNX" "$f" >out 2>err || rc=$?
		check "$st" '' "$f$msg"$'\n' || { echo "case $call $err"; return 1; }
		bytes "$f" "$after" || { echo "case $call $err"; return 1; }
	done <<EOF
openat|EIO|$MS|5|: Input/output error|$MS
openat|ENOSPC|$MS|28|: No space left on device|$MS
openat|EACCES|$MS|13|: Permission denied|$MS
read|EIO|$MS|5|: Input/output error|$MS
lseek|EACCES|$MS|13|: Permission denied|$MS
write|ENOSPC|$MS|28|: No space left on device|$MS
write+close|EIO+ENOSPC|$MS|5|: Input/output error|$MS
close|EIO|$MS|5|: Input/output error|$LYNX
close|EIO|$LYNX|125| is already set for the Lynx ruleset|$LYNX
close|EIO|junk|126| is not a valid .dat file|junk
EOF
}

@test "one failed write to stdout fails the run, and every file is still switched" {
	need_strace
	many 300 'm%03d.dat'
	# Only the first of several writes of the log fails.
	rc=0
	"$STRACE" -o /dev/null -P "$(pwd -P)/log" -e inject=write:error=EIO:when=1 \
		"$TOLYNX" "${names[@]}" >log 2>err || rc=$?
	[ "$rc" -eq 5 ] || { echo "status $rc"; cat err; return 1; }
	same err $'stdout: Input/output error\n'
	all_lynx "${names[@]}"

	# Then later writes fail another way, past a file-size limit: the
	# first failure is the one told.
	many 300 'm%03d.dat'
	rc=0
	(ulimit -f 1; exec "$STRACE" -o /dev/null -P "$(pwd -P)/log" -e inject=write:error=EIO:when=1 \
		"$TOLYNX" "${names[@]}") >log 2>err || rc=$?
	[ "$rc" -eq 5 ] || { echo "status $rc"; cat err; return 1; }
	same err $'stdout: Input/output error\n'
	all_lynx "${names[@]}"
	[ "$(stat -c %s log)" -eq 1024 ] # the limit was met

	# Nor does the close, failing after the write, tell its own.
	printf "$MS" >a.dat
	rc=0
	"$STRACE" -o /dev/null -P "$(pwd -P)/log" -e inject=write:error=EIO \
		-e inject=close:error=ENOSPC "$TOLYNX" a.dat >log 2>err || rc=$?
	[ "$rc" -eq 5 ] || { echo "status $rc"; cat err; return 1; }
	same err $'stdout: Input/output error\n'
	bytes a.dat "$LYNX"
}

@test "the file is asked for its 4 header bytes and given 1 byte at offset 3" {
	need_strace
	f=$(pwd -P)/ms
	{ printf "$MS"; head -c 100000 /dev/zero; } >"$f"
	"$STRACE" -o trace -P "$f" -e trace=read,pread64,readv,preadv,preadv2,write,pwrite64,writev,pwritev,pwritev2,lseek \
		"$TOLYNX" "$f" >/dev/null
	# What was asked of the file, wherever the calls put the offset: the
	# bytes asked for, and each byte written with its offset.
	awk -F'[(), ]+' '
		/^(read|readv)\(/ { asked += $(NF - 2); at += $NF }
		/^(pread64|preadv2?)\(/ { asked += $(NF - 3) }
		/^lseek\(/ && $4 == "SEEK_SET" { at = $3 }
		/^(write|writev)\(/ { print "wrote", $3, $(NF - 2), "at", at; at += $NF }
		/^(pwrite64|pwritev2?)\(/ { print "wrote", $3, $(NF - 3), "at", $(NF - 2) }
		END { print "asked", asked }' trace >asked
	same asked $'wrote "\\1" 1 at 3\nasked 4\n'
	cmp <(printf "$LYNX"; head -c 100000 /dev/zero) "$f"
}

@test "an MS file past 4 GiB is switched, its length and its last bytes kept" {
	# Sparse, a few blocks on disk.  A build without large-file access,
	# on a 32-bit system, fails at the open (EOVERFLOW).
	printf "$MS" >big
	end=$((5 * 1024 * 1024 * 1024))
	printf 'end' | dd of=big bs=1 seek="$end" conv=notrunc status=none
	tx big
	check 0 $'big was successfully altered\n' ''
	[ "$(stat -c %s big)" -eq $((end + 3)) ]
	[ "$(head -c 4 big | od -An -tx1)" = ' ac aa 02 01' ]
	[ "$(tail -c 3 big)" = end ]
}

@test "a program that is running is refused at the open" {
	if [ -n "$win" ]; then
		# Windows says the file is in use by another process.
		cp "$WINHELP" busy.exe
		printf x >x
		hold x busy.exe
		tx busy.exe
		release
		check 13 '' $'busy.exe: Sharing violation.\n'
		cmp busy.exe "$WINHELP"
		return
	fi
	cp "$(command -v sleep)" ./slp
	./slp 30 &
	pid=$!
	track "$pid"
	# Busy only once the exec is done: wait for it, not for a guessed time.
	for ((i = 0; i < 300; i++)); do
		[ "$(readlink "/proc/$pid/exe")" = "$(pwd -P)/slp" ] && break
		sleep 0.1
	done
	tx ./slp
	kill "$pid"
	wait "$pid" || true
	check 26 '' $'./slp: Text file busy\n'
	cmp ./slp "$(command -v sleep)"
}

# inro CMD...: runs CMD in a mount namespace of the test's own, where ro
# is a read-only tmpfs that holds the MS file ms; the mount goes with the
# namespace, however the test ends.  Status 90: no tmpfs was mounted; 91:
# it was not made read-only.
inro()
{
	"${ns[@]}" sh -c 'mount -t tmpfs -o size=64k tmpfs ro || exit 90
		printf "\254\252\002\000" >ro/ms && mount -o remount,ro ro || exit 91
		exec "$@"' sh "$@"
}

@test "a file on a read-only file system is refused at the open" {
	# As root, a mount namespace; else root of a user namespace too.
	ns=(unshare -m)
	if [ "$(id -u)" -ne 0 ]; then
		[ -z "$win" ] || skip "Wine in a user namespace takes its prefix for another user's"
		ns=(unshare -rm)
	fi
	"${ns[@]}" true 2>/dev/null || skip "this machine gives the test no mount namespace"
	mkdir ro
	rc=0
	if [ -n "$win" ]; then
		# Wine reports a read-only mount as access denied, which is not a
		# write-protected medium; only Windows itself can show that one.
		# After a file in use, whose cause has words of their own, this
		# one's cause is its own.  Wine's server opens the files: one of
		# the namespace's own, on a prefix of the test's own, serves the
		# holder and the program there.
		printf "$MS" >a.dat
		userprefix "$PWD" "$(id -u)"
		{
			declare -p runner WINHELP TOLYNX
			declare -f hold release
			# shellcheck disable=SC2016 # the script's own words
			printf '%s\n' 'hold a.dat || exit 92' 'rc=0' \
				'"${runner[@]}" "$TOLYNX" a.dat ro/ms >out 2>err || rc=$?' \
				'release' '"${runner[0]%/*}/wineserver" -k' 'exit "$rc"'
		} >winro.sh
		inro env WINEPREFIX="$PWD/pfx" bash winro.sh || rc=$?
		[ "$rc" -ne 92 ] || { cat holding; return 1; }
	else
		inro "${runner[@]}" "$TOLYNX" ro/ms >out 2>err || rc=$?
	fi
	[ "$rc" -ne 90 ] || skip "this machine does not let the test mount a tmpfs"
	[ "$rc" -ne 91 ] || skip "this machine does not let the test remount read-only"
	if [ -n "$win" ]; then
		check 13 '' $'a.dat: Sharing violation.\nro/ms: Permission denied\n'
	else
		check 30 '' $'ro/ms: Read-only file system\n'
	fi
	# Nothing is left mounted here.
	if mountpoint -q ro; then
		echo "ro is still mounted"
		return 1
	fi
}

@test "a name past 260 characters is switched, named or matched" {
	d=$(printf 'd%.0s' {1..100})
	p=$d/$d/$d
	mkdir -p "$p"
	printf "$MS" >"$p/x.dat"
	tx "$p/x.dat"
	check 0 "$p/x.dat was successfully altered"$'\n' ''
	bytes "$p/x.dat" "$LYNX"
	[ -n "$win" ] || return 0
	printf "$MS" >"$p/x.dat"
	tx "$p/*.dat"
	check 0 "$p/x.dat was successfully altered"$'\n' ''
	bytes "$p/x.dat" "$LYNX"
}

@test "output to one place keeps argument order" {
	printf "$MS" >a
	printf "$MS" >c
	printf 'bad!' >b
	prog a b missing c 2>&1 | cat >both
	same both $'a was successfully altered\nb is not a valid .dat file\nmissing: No such file or directory\nc was successfully altered\n'
}

@test "hyphens, blanks and percent signs are plain names, printed as given" {
	switch_all - -- -x.dat 'with space.dat' ' lead' '%s%n%d.dat'
	tx '%n%s'
	check 2 '' $'%n%s: No such file or directory\n'
}

@test "bytes that are not UTF-8, a newline and a backslash are names too" {
	native_only "Windows names are UTF-16, and its paths split at backslashes"
	switch_all $'\377\376.dat' $'new\nline.dat' '\x.dat'
	tx $'\377'
	check 2 '' $'\377: No such file or directory\n'
}


@test "a stop signal at any call: the report names exactly the files switched, and the run ends by it" {
	need_strace
	# The signal comes as the call starts, on the file named, or on the
	# log for the report's own calls: the file in hand is finished, with
	# its line, and no later file is taken.  At the test of stdout for a
	# terminal it comes before any handler.
	# signal | call | the file it is on | files switched: SIGTERM at every
	# call on each file, on the log after them, and one row each for
	# SIGINT and SIGHUP.  The files are named by their full paths, which
	# strace's -P matches.
	rows='TERM|ioctl|log|0'
	for i in 0 1 2 3; do
		for call in openat read lseek write close; do
			rows+=$'\n'"TERM|$call|m$i.dat|$((i + 1))"
		done
	done
	rows+=$'\nTERM|write|log|4\nTERM|close|log|4\nINT|read|m1.dat|2\nHUP|lseek|m2.dat|3'
	while IFS='|' read -r sig call on k; do
		many 4 "$(pwd -P)/m%d.dat"
		on=$(pwd -P)/$on
		rc=0
		"$STRACE" -o /dev/null -P "$on" -e inject="$call:signal=SIG$sig" \
			"$TOLYNX" "${names[@]}" >log 2>err || rc=$?
		want=$(printf '%s\n' "${names[@]:0:k}")
		got=$(switched "${names[@]}")
		if ! { [ "$rc" -eq $((128 + $(kill -l "$sig"))) ] && [ "$got" = "$want" ] &&
			[ "$(sed 's/ was successfully altered$//' log)" = "$want" ] && [ ! -s err ]; }; then
			echo "SIG$sig at $call on $on: status $rc, switched [$got], log:"
			cat log err
			return 1
		fi
	done <<<"$rows"
}

# taken PID: waits until process PID has taken the signals sent to it, or
# has ended.
taken()
{
	local i pend
	for ((i = 0; i < 1200; i++)); do
		pend=$(awk '/^(SigPnd|ShdPnd):/ { p = p $2 } END { print p }' "/proc/$1/status" 2>/dev/null) || return 0
		[ "$pend" = 00000000000000000000000000000000 ] && return 0
		sleep 0.05
	done
	echo "process $1 did not take its signal"
	return 1
}

@test "at a stop signal each switched file has its line, a write goes on and a wait ends" {
	native_only "a FIFO and a terminal are the Linux build's"
	direct_only "an emulator takes the signals itself, and may merge two"
	mkfifo fifo ofifo efifo keys
	# args (MANY: 300 long names) | stdout | stderr | where the program
	# waits (its wchan) | act | status | the files with a line on stdout
	# (SWITCHED: every file switched; FEW: some of them, in order) |
	# stderr | files untouched.
	# stdout and stderr: a file; tty, a terminal; xoff, a terminal
	# stopped by Ctrl+S, and Ctrl+Q once the signals are sent; full, a
	# pipe full before the run; late, a pipe.  A pipe is read once the
	# signals are sent.  act: TERM, once the program waits; TERM TERM,
	# the second once the first is taken; INT+TERM, together, SIGINT
	# taken first and SIGTERM, held while its handler runs, the second;
	# feed, no signal: the FIFO is fed, once the line before it shows.  A
	# job in the background of a script starts with SIGINT ignored: not
	# here.  A second signal ends the run at once, a line still held with
	# it.
	while IFS='|' read -r list so se at act st lines msg untouched; do
		printf "$MS" >a.dat
		printf "$MS" >b.dat
		rm -f pid out err rawout rawerr typescript
		args=()
		if [ "$list" = MANY ]; then
			many 300 'l%0240d.dat'
			args=("${names[@]}")
		else
			read -ra args <<<"$list"
		fi
		case $so in full | late) exec {o}<>ofifo ;; esac
		[ "$se" != full ] || exec {e}<>efifo
		[ "$so" != full ] || dd if=/dev/zero of=ofifo bs=4096 count=1024 oflag=nonblock conv=notrunc status=none 2>/dev/null || true
		[ "$se" != full ] || dd if=/dev/zero of=efifo bs=4096 count=1024 oflag=nonblock conv=notrunc status=none 2>/dev/null || true
		errto=err
		[ "$se" != full ] || errto=efifo
		case $so in
		tty | xoff)
			exec {k}<>keys
			pre='echo $$ >pid;'
			[ "$so" != xoff ] || pre='stty -icanon -echo min 1; echo $$ >pid; head -c 1 >/dev/null;'
			(trap - INT; exec script -qec "$pre exec $(printf '%q ' "$TOLYNX" "${args[@]}") 2>$errto" /dev/null <keys >typescript 3>&-) &
			job=$!
			track "$job"
			pid=$(pidfrom pid)
			track "$pid"
			[ "$so" != xoff ] || printf '\023g' >&"$k"
			;;
		*)
			outto=out
			[ "$so" = file ] || outto=ofifo
			(trap - INT; exec "$TOLYNX" "${args[@]}" >"$outto" 2>"$errto" 3>&-) &
			pid=$!
			job=$pid
			track "$pid"
			;;
		esac
		waitin "$pid" "$at"
		case $act in
		TERM)
			kill -TERM "$pid"
			taken "$pid"
			# A write goes on: the program is still there, waiting.
			[ "$at" = pipe_read ] || waitin "$pid" "$at"
			;;
		'TERM TERM')
			kill -TERM "$pid"
			taken "$pid"
			waitin "$pid" "$at"
			kill -TERM "$pid"
			;;
		INT+TERM)
			# Held stopped while both are sent (not under script,
			# which stops itself with a stopped child).
			kill -STOP "$pid"
			kill -INT "$pid"
			kill -TERM "$pid"
			kill -CONT "$pid"
			;;
		feed)
			for ((i = 0; i < 1200; i++)); do
				! grep -q 'a.dat was successfully altered' typescript || break
				sleep 0.05
			done
			grep -q 'a.dat was successfully altered' typescript ||
				{ echo "case $list: a.dat's line not shown while the FIFO waits"; return 1; }
			exec {w}>fifo
			printf 'junk' >&"$w"
			exec {w}>&-
			;;
		esac
		[ "$so" != xoff ] || printf '\021' >&"$k"
		# The reader is opened while the test's own end is open, so that the
		# open never waits, and holds no write end, so that it sees the end.
		case $so in full | late)
			exec {r}<ofifo
			cat <&"$r" >rawout 3>&- {o}>&- {r}<&- &
			exec {o}>&- {r}<&-
			;;
		esac
		if [ "$se" = full ]; then
			exec {r}<efifo
			cat <&"$r" >rawerr 3>&- {e}>&- {r}<&- &
			exec {e}>&- {r}<&-
		fi
		# A wait that went on, or a write that did not, would hold it here.
		ended "$pid" || { echo "case $list $so $se $act: still running at $(cat "/proc/$pid/wchan")"; return 1; }
		rc=0
		wait "$job" || rc=$?
		wait
		case $so in
		tty | xoff)
			exec {k}>&-
			tr -d '\r' <typescript >out
			;;
		full | late) tr -d '\000' <rawout >out ;;
		esac
		[ "$se" != full ] || tr -d '\000' <rawerr >err
		# The outcome.
		[ "$rc" -eq "$st" ] ||
			{ echo "case $list $so $se $act: status $rc"; cat err; return 1; }
		got=$(sed 's/ was successfully altered$//' out)
		case $lines in
		SWITCHED) want=$(switched "${args[@]}") ;;
		FEW)
			want=$(switched "${args[@]}")
			(($(wc -l <<<"$want") < ${#args[@]})) || { echo "case $list $act: every file switched"; return 1; }
			want=$(head -n "$(grep -c . <<<"$got")" <<<"$want")
			;;
		*)
			read -ra listed <<<"$lines"
			want=$(printf '%s\n' "${listed[@]}")
			;;
		esac
		[ "$got" = "$want" ] || { echo "case $list $so $se $act: stdout"; cat out; return 1; }
		printf -v msg "$msg"
		same err "$msg" || { echo "case $list $so $se $act"; return 1; }
		for n in $untouched; do bytes "$n" "$MS" || { echo "case $list $act"; return 1; }; done
		for n in ${lines//[A-Z]/}; do bytes "$n" "$LYNX" || { echo "case $list $act"; return 1; }; done
	done <<'ROWS'
a.dat b.dat|xoff|file|wait_woken|TERM|143|a.dat||b.dat
MANY|late|file|pipe_write|TERM|143|SWITCHED||
MANY|late|file|pipe_write|TERM TERM|143|FEW||
missing.dat b.dat|file|full|pipe_write|TERM|143||missing.dat: No such file or directory\n|b.dat
a.dat b.dat|full|file|pipe_write|TERM|143|a.dat b.dat||
a.dat fifo b.dat|tty|file|pipe_read|TERM|143|a.dat|fifo: Interrupted system call\n|b.dat
a.dat fifo b.dat|file|file|pipe_read|TERM|143|a.dat|fifo: Interrupted system call\n|b.dat
missing.dat fifo b.dat|file|file|pipe_read|TERM|143||missing.dat: No such file or directory\nfifo: Interrupted system call\n|b.dat
a.dat fifo b.dat|file|file|pipe_read|INT+TERM|143|||b.dat
a.dat fifo|tty|file|pipe_read|feed|126|a.dat|fifo is not a valid .dat file\n|
ROWS
}

@test "a write to a terminal that a stop cuts short goes on from where it stopped" {
	native_only "a terminal of Linux"
	direct_only "an emulator takes the signals itself"
	# A raw terminal that nobody reads, its buffer full, takes part of a
	# line and waits with the rest: the signal comes then.
	many 3000 '%036d.dat'
	mkfifo shown
	exec {o}<>shown
	printf 'stty raw -echo\necho $$ >pid\nexec %q [0-9]*.dat\n' "$TOLYNX" >run.sh
	(exec script -qec 'exec bash run.sh' /dev/null </dev/null >shown 2>&1 {o}>&-) &
	job=$!
	track "$job"
	pid=$(pidfrom pid)
	waitin "$pid" wait_woken
	kill -TERM "$pid"
	taken "$pid"
	# Read at last, by a reader that holds no write end.
	exec {r}<shown
	cat <&"$r" >typescript {o}>&- {r}<&- &
	exec {o}>&- {r}<&-
	wait "$job" || true
	wait
	want=$(switched "${names[@]}")
	(($(wc -l <<<"$want") < ${#names[@]})) || { echo "every file switched before the stop"; return 1; }
	# Every line whole, each once, the last one too.
	[ "$(sed 's/ was successfully altered$//' typescript)" = "$want" ] ||
		{ echo "lines cut, lost or twice:"; diff <(echo "$want") <(sed 's/ was successfully altered$//' typescript) | head; return 1; }
}

@test "a stop signal ignored at the start stays ignored, and the run goes to the end" {
	native_only "a FIFO is the Linux build's"
	direct_only "qemu catches every signal, an ignored one too, and passes it on"
	printf "$MS" >a
	printf "$MS" >b
	mkfifo fifo
	(trap '' INT TERM HUP; exec "${runner[@]}" "$TOLYNX" a fifo b) >log 2>err 3>&- &
	pid=$!
	waitin "$pid" pipe_read
	# An ignored signal is dropped as it is sent.
	kill -INT "$pid"
	kill -TERM "$pid"
	kill -HUP "$pid"
	# Opened for reading too, so that the open never waits.
	exec {w}<>fifo
	printf 'junk' >&"$w"
	exec {w}>&-
	rc=0
	wait "$pid" || rc=$?
	[ "$rc" -eq 126 ] || { echo "status $rc"; cat err; return 1; }
	same log $'a was successfully altered\nb was successfully altered\n'
	same err $'fifo is not a valid .dat file\n'
	bytes b "$LYNX"
}

# packing FILE SAME: the sizes of the writes of stdout that the lines of
# FILE make: whole lines, as many as 4096 bytes hold, a longer line in
# pieces; where SAME, stdout and stderr are one place, and a failure line
# first has what stdout holds written.
packing()
{
	awk -v same="$2" '
		/ was successfully altered$/ {
			n = length($0) + 1
			if (held + n > 4096) { if (held) print held; held = 0 }
			if (n > 4096) { for (; n > 4096; n -= 4096) print 4096; print n; next }
			held += n
			next
		}
		same && held { print held; held = 0 }
		END { if (held) print held }' "$1"
}

@test "each write of the report ends a line, on every path" {
	need_strace
	printf 'junk' >junk.dat
	printf "$LYNX" >lynx.dat
	# A line longer than a write holds: 16 folders of 254 letters.
	d=$(printf 'd%.0s' {1..254})
	long=$d/$d/$d/$d/$d/$d/$d/$d/$d/$d/$d/$d/$d/$d/$d/$d/x.dat
	mkdir -p "${long%/*}"
	# files | stdout | stderr: a file, a pipe, tty (a terminal), or same,
	# stdout's pipe.  N90: 300 lines of 90 bytes, which 4096 does not
	# divide; N65: 128 of 65, of which 63 leave 4096 one byte short; N241:
	# 17 of 241, whose 17th is one byte too many for what 16 leave;
	# MIXED: MS files among refused and missing ones; LONG: 300 lines of 90
	# with one of 4,121 bytes among them.
	while IFS='|' read -r files so se; do
		case $files in
		N90 | LONG) many 300 'f%060d.dat' ;;
		N65) many 128 'g%034d.dat' ;;
		N241) many 17 'h%0210d.dat' ;;
		MIXED) many 150 'm%026d.dat' ;;
		esac
		args=("${names[@]}")
		if [ "$files" = LONG ]; then
			printf "$MS" >"$long"
			args=("${names[@]:0:150}" "$long" "${names[@]:150}")
		elif [ "$files" = MIXED ]; then
			args=()
			for ((i = 0; i < 150; i++)); do
				args+=("${names[i]}")
				((i % 3)) || args+=(junk.dat)
				((i % 7)) || args+=(missing.dat)
				((i % 11)) || args+=(lynx.dat)
			done
		fi
		st=(-o trace -e 'trace=write,openat' -e signal=none -s 8192)
		case $so/$se in
		file/file) "$STRACE" "${st[@]}" "$TOLYNX" "${args[@]}" >out 2>err || true ;;
		pipe/file) "$STRACE" "${st[@]}" "$TOLYNX" "${args[@]}" 2>err | cat >out ;;
		pipe/same) "$STRACE" "${st[@]}" -o trace "$TOLYNX" "${args[@]}" 2>&1 | grep -v '^strace: ' >out ;;
		tty/tty)
			script -qec "$(printf '%q ' "$STRACE" "${st[@]}" "$TOLYNX" "${args[@]}")" /dev/null </dev/null >typescript || true
			tr -d '\r' <typescript >out
			;;
		esac
		# Each line of stderr in a write of its own.
		if grep '^write(2, ' trace | grep -Ev '^write\(2, "[^"]*\\n", [0-9]+\) = [0-9]+$'; then
			echo "case $files $so $se: a write of stderr that is not one line"
			return 1
		fi
		grep '^write(1, ' trace | awk -F' = ' '{ print $NF }' >sizes
		if [ "$so" = tty ]; then
			# On a terminal each line at once.
			grep '^write(1, ' trace | grep -Ev '^write\(1, "[^"]*\\n", [0-9]+\) = [0-9]+$' &&
				{ echo "case $files $so $se: a write of a terminal that is not one line"; return 1; }
			same=
		else
			[ "$se" = same ] && same=1 || same=
			packing out "$same" | diff - sizes || { echo "case $files $so $se: the writes"; return 1; }
		fi
		grep -c 'was successfully altered' out | grep -qx 150 ||
			[ "$files" != MIXED ] || { echo "case $files $so $se: lines lost"; return 1; }
		if [ "$files" = LONG ]; then
			# Its last piece is written before the next file is opened.
			end=$(($(grep -b -m 1 '^d' out | cut -d: -f1) + ${#long} + 26))
			before=$(awk -v name="\"${names[150]}\"" '
				/^write\(1, / { sub(/.* = /, ""); n += $0 }
				/^openat\(/ && index($0, name) { print n; exit }' trace)
			((before >= end)) || { echo "only $before bytes of the log before the next file, the long line ending at $end"; return 1; }
		fi
	done <<'ROWS'
N90|file|file
N65|pipe|file
N241|pipe|file
MIXED|pipe|same
MIXED|file|file
MIXED|tty|tty
LONG|file|file
ROWS
}

@test "runs in parallel into one pipe, stdout and stderr together: every line whole, every file named once" {
	onpath
	# Four runs at a time of 200 names each, which a Windows command line
	# holds: every run writes 18 KB of lines, several buffers, into the
	# one pipe.
	# The engine and its options, each unbuffered.
	while read -ra engine; do
		collection 1200 300
		find data -name '*.dat' -print0 | "${engine[@]}" tolynx 2>&1 | cat >report
		whole report || { echo "with ${engine[*]}"; return 1; }
		collected
	done <<'ROWS'
xargs -0 -r -P 4 -n 200
parallel -0 -X -u -j 4 -n 200
ROWS
}

@test "the manual's recipes for many files run as written" {
	onpath
	# recipe | status with junk among the files: xargs's 123 for any run
	# that failed, or parallel's count of the runs that failed (+: one or more)
	while read -r r st; do
		collection 300 100
		rm -f switched.txt failed.txt
		recipe "$r" >recipe.sh
		rc=0
		if [ "$r" = bar ]; then
			# Its progress is for a terminal, which the run shares.
			script -qec 'bash recipe.sh; echo "status $?"' /dev/null </dev/null >typescript 2>err
			rc=$(sed -n 's/^status \([0-9]*\).*/\1/p' typescript)
		else
			bash recipe.sh >out 2>err || rc=$?
		fi
		if [ "$st" = + ]; then ((rc >= 1 && rc <= 101)); else ((rc == st)); fi ||
			{ echo "$r: status $rc"; cat err; return 1; }
		case $r in
		bar)
			# The terminal shows no line of the report among the progress,
			# whose share of the runs done climbs to 100% while the runs
			# left fall to 0.  The engine may have words of its own.
			tr '\r' '\n' <typescript | sed 's/\x1b\[[0-9;]*m//g' >shown
			if grep -e ' was successfully altered' -e ' is not a valid \.dat file' shown; then
				echo "the report shares the terminal with the progress"
				return 1
			fi
			grep '^[0-9]*% [0-9]*:[0-9]*=' shown >progress
			sed 's/%.*//' progress | sort -n -c
			tail -n 1 progress | grep -q '^100% [0-9]*:0='
			# The failure lines are all in their file, each whole.
			cat switched.txt failed.txt >report
			whole report || { echo "recipe $r"; return 1; }
			;;
		esac
		# The report holds the switched files alone, each line whole.
		tr -d '\r' <switched.txt | sed 's/ was successfully altered$//' | sort | diff ms.txt -
		if [ "$r" != bar ]; then
			# The engine may have words of its own on stderr.
			cat switched.txt err | grep 'data/' >report
			whole report || { echo "recipe $r"; return 1; }
		fi
		collected
	done <<'ROWS'
xargs 123
parallel +
bar +
ROWS

	# With no file found, no run at all: no usage line, and status 0.
	rm -rf data switched.txt
	mkdir data
	for r in xargs parallel; do
		bash -c "$(recipe "$r")" >out 2>err
		[ ! -s switched.txt ] && ! grep 'Usage' err || { echo "$r with no files:"; cat err; return 1; }
	done
}

@test "the manual's listing of the files a run would switch is exact, and changes nothing" {
	# Files of every kind, named in every way a shell splits.
	collection 300 100
	mkdir data/x
	printf "$MS" >'data/x/ms with  blanks.dat'
	printf "$MS" >'data/x/-ms'\''quoted".dat'
	# Shown from its last "==> " on, but read: the status stays 0.
	printf "$MS" >$'data/x/head\n==> tail.dat'
	printf "$MS"'\000\377body' >data/x/msbody.dat
	printf "$MS" >data/x/notdat.txt
	printf "$LYNX" >data/x/lynx.dat
	printf '\254\252\002\007' >data/x/other.dat
	printf '\254\252\002' >data/x/short.dat
	: >data/x/empty.dat
	mkfifo data/x/fifo.dat
	find data -type f -exec cat {} + | cksum >before
	{
		cat ms.txt
		printf '%s\n' 'data/x/ms with  blanks.dat' 'data/x/-ms'\''quoted".dat' data/x/msbody.dat tail.dat
	} | sort >want
	rc=0
	bash -c "$(recipe list)" >out 2>err || rc=$?
	[ "$rc" -eq 0 ] || { echo "status $rc"; cat err; return 1; }
	same err ''
	sort out | diff want -
	find data -type f -exec cat {} + | cksum | diff before -

	# With no file found, nothing listed, and status 0.
	rm -rf data
	mkdir data
	bash -c "$(recipe list)" >out 2>err
	same out ''
}

@test "the manual's recipe for several machines runs as written, over ssh" {
	native_only "the recipe runs tolynx on Unix machines"
	onpath
	sshhosts
	collection 1000 250
	rc=0
	bash -c "$(recipe ssh)" >out 2>err || rc=$?
	((rc >= 1 && rc <= 101)) || { echo "status $rc"; cat err; return 1; }
	# A report for each run, which together name the switched files alone.
	cat switched-*.txt | sed 's/ was successfully altered$//' | sort | diff ms.txt -
	cat switched-*.txt err | grep 'data/' >report
	whole report
	collected
	grep -q host1 "$d/logins" && grep -q host2 "$d/logins"
}

# plain FUNCTION ARG...: FUNCTION in a bash of its own, where a loop over
# thousands of files runs free of the traps that bats sets.
plain()
{
	bash -c "$(declare -f "$1"); $1 \"\$@\"" "$1" "${@:2}"
}

# maketree N MS LYNX: makes N MS files in data/m, whose names break a
# careless parse: blanks, quotes, a newline, bytes that are not UTF-8, a
# leading hyphen, the signs of a shell and of GNU parallel, the listing's
# "==> "; beside them files that were Lynx before, in data/l, and junk, in
# data/j.  Prints the MS files' names, each ended by a NUL.
maketree()
{
	local i n
	mkdir -p data/m data/l data/j
	for ((i = 0; i < $1; i++)); do
		case $((i % 6)) in
		0) n="level $i.dat" ;;
		1) n="it's \"$i\".dat" ;;
		2) n=$'new\nline '"$i.dat" ;;
		3) n=$'\377\376'"$i.dat" ;;
		4) n="-$i \\ \$(x) {} * %.dat" ;;
		5) n=$'x\n==> '"$i.dat" ;;
		esac
		printf "$2" >"data/m/$n"
		printf 'data/m/%s\0' "$n"
	done
	for ((i = 0; i < $1 / 10; i++)); do
		printf "$3" >"data/l/lynx $i.dat"
		printf 'junk' >"data/j/junk $i.dat"
	done
}

# remake MS NAME...: each NAME holds the header MS again, written in place.
remake()
{
	local n
	# Not 1<>: declare -f prints that as <>, which is stdin's.
	for n in "${@:2}"; do printf "$1" 3<>"$n" >&3; done
}

# pick HEADERS NAMES: of the NAMES (a file of names, each ended by a NUL),
# those whose header, the line of HEADERS (od's) in the same place, is
# Lynx, each ended by a NUL.
pick()
{
	local i h n
	mapfile -t h <"$1"
	mapfile -d '' n <"$2"
	((${#h[@]} == ${#n[@]})) || { echo "pick: ${#h[@]} headers for ${#n[@]} names" >&2; return 1; }
	for ((i = 0; i < ${#n[@]}; i++)); do
		[ "${h[i]}" != ' ac aa 02 01' ] || printf '%s\0' "${n[i]}"
	done
}

# stoptree N: a tree of maketree's, its MS files in the array msnames, and
# in all, each name ended by a NUL, sorted.
stoptree()
{
	rm -rf data
	plain maketree "$1" "$MS" "$LYNX" >list
	mapfile -d '' msnames <list
	LC_ALL=C sort -z list >all
}

# lynxnow: the MS files of stoptree that are Lynx now, each name ended by
# a NUL, sorted.
lynxnow()
{
	cat -- "${msnames[@]}" | od -An -v -tx1 -w4 >headers
	plain pick headers list | LC_ALL=C sort -z
}

# exact WANT: the reports, switched*.txt, name each file that WANT names
# (each ended by a NUL, sorted) once, and nothing else; any text that is
# not a success line stays as a name of its own, which matches no file.
exact()
{
	local f=(switched*.txt)
	[ -e "${f[0]}" ] || f=(/dev/null)
	cat -- "${f[@]}" | sed -z 's/ was successfully altered\n/\x00/g' | LC_ALL=C sort -z >got
	cmp -s "$1" got && return 0
	echo "switched, not reported: $(LC_ALL=C comm -z -23 "$1" got | tr -cd '\0' | wc -c);" \
		"reported, not switched or twice: $(LC_ALL=C comm -z -13 "$1" got | tr -cd '\0' | wc -c)"
	return 1
}

# insession SID [NAME]: the processes of session SID, or those of them
# named NAME, a pid a line.
insession()
{
	local s l f name
	for s in /proc/[0-9]*/stat; do
		{ read -r l <"$s"; } 2>/dev/null || continue
		# After the name: state, parent, group, session.
		read -ra f <<<"${l##*) }"
		if [ "${f[3]}" != "$1" ] || [ "${f[0]}" = Z ]; then continue; fi
		name=${l#*(}
		[ -z "${2:-}" ] || [ "${name%)*}" = "$2" ] || continue
		echo "${l%% *}"
	done
}

# settle SID: waits until every process of session SID has ended, and
# every run of tolynx noted in runs, here or over ssh.
settle()
{
	local i p t left
	for ((i = 0; i < 1200; i++)); do
		left=$(plain insession "$1")
		if [ -z "$left" ]; then
			while read -r p t; do
				# The same process: its start time is the one noted.
				[ "$(since "$p")" != "$t" ] || ! alive "$p" || left+=" $p"
			done < <(cat runs 2>/dev/null)
		fi
		[ -n "$left" ] || return 0
		sleep 0.05
	done
	echo "still running after the stop, and ended now:"
	for p in $left; do
		echo "$p $(tr '\0' ' ' <"/proc/$p/cmdline" | cut -c1-80) $(grep '^State' "/proc/$p/status")"
		kill -KILL "$p"
	done 2>/dev/null
	return 1
}

# reported BYTES: whether the reports hold BYTES bytes.
reported()
{
	(($(cat switched*.txt 2>/dev/null | wc -c) >= $1))
}

# stoprun HOW READY ARG: runs recipe.sh on a terminal of its own, as a
# person types it at a shell with job control, and once READY ARG holds,
# stops it: INT, Ctrl+C typed; TERM, SIGTERM to the engine alone; HUP, the
# terminal lost; timeout, the time of timeout(1) up.  Then waits until
# every process the run started has ended.  The run's status, where the
# shell outlived the stop, is in status.
stoprun()
{
	local i k sid term to=() run='bash recipe.sh'
	rm -f pid status runs
	[ "$1" != timeout ] || run="timeout 1h $run"
	# A Ctrl+C reaches the job, not the shell: trapped, as at a prompt, it
	# does not end the shell with the job.
	printf 'echo $$ >pid\nset -m\ntrap : INT\n%s\necho $? >status\n' "$run" >term.sh
	exec {k}<>keys
	# The runs wait until the process to be signalled is found, which a
	# fast run could outpace.
	: >held
	(exec script -qec 'exec bash term.sh' /dev/null <keys >typescript 2>&1 {k}>&-) &
	term=$!
	track "$term"
	sid=$(pidfrom pid)
	for ((i = 0; i < 1200; i++)); do
		case $1 in
		TERM) mapfile -t to < <(plain insession "$sid" xargs; plain insession "$sid" parallel) ;;
		timeout) mapfile -t to < <(plain insession "$sid" timeout) ;;
		*) break ;;
		esac
		((${#to[@]} == 0)) || break
		alive "$sid" || break
		sleep 0.01
	done
	rm held
	for ((i = 0; i < 2400; i++)); do
		! "$2" "$3" || break
		alive "$sid" || break
		sleep 0.01
	done
	case $1 in
	INT) printf '\003' >&"$k" ;;
	TERM) kill -TERM "${to[@]}" 2>/dev/null || true ;;
	HUP) kill -KILL "$term" ;;
	timeout) kill -ALRM "${to[@]}" 2>/dev/null || true ;;
	esac
	wait "$term" || true
	exec {k}>&-
	settle "$sid"
}

# stoptable NAME FILES: the manual's recipe NAME over a stoptree of FILES
# files, stopped in every way once its report holds its first line, and
# again once it holds a third of them.  Each stop must come mid-run: not
# every file switched, else it is tried again, sooner.  The reports then
# name exactly the files switched; the same command run again goes on, so
# that every MS file is switched and all the reports together name each
# once, and no file that was Lynx before.
stoptable()
{
	local how at tries st name=$1 third
	# LeakSanitizer stops the program at its exit by a tracer's SIGSTOP,
	# which the SIGCONT of a terminal's hangup can cancel, leaving both
	# to wait for each other.
	export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
	stoptree "$2"
	recipe "$name" >recipe.sh
	mkfifo keys
	third=$(($2 * 45 / 3))
	for how in INT TERM HUP timeout; do
		for at in 1 "$third"; do
			for ((tries = 0; tries < 4; tries++)); do
				rm -f switched*.txt failed*.txt
				plain remake "$MS" "${msnames[@]}"
				stoprun "$how" reported "$at"
				lynxnow >now
				cmp -s now all || break
				at=$((at / 4 + 1))
			done
			! cmp -s now all || { echo "$name $how: every stop came after the run"; return 1; }
			[ -s now ] || { echo "$name $how at $at: nothing switched"; return 1; }
			exact now || { echo "$name $how at $at bytes"; cat typescript; return 1; }
			# The status as the engine gives it: xargs ends by the
			# signal, parallel with 255, and timeout says 124.
			case $how/$name in
			INT/xargs) st=130 ;;
			TERM/xargs) st=143 ;;
			INT/* | TERM/*) st=255 ;;
			timeout/*) st=124 ;;
			HUP/*) st=none ;;
			esac
			[ "$(cat status 2>/dev/null || echo none)" = "$st" ] ||
				{ echo "$name $how: status $(cat status), want $st"; return 1; }
			bash recipe.sh >/dev/null 2>&1 || true
			lynxnow >now
			cmp -s now all || { echo "$name $how at $at: run again, not every file switched"; return 1; }
			exact all || { echo "$name $how at $at: run again"; return 1; }
		done
	done
}

@test "a stop leaves the report exact, and the way on goes on: the xargs recipe" {
	native_only "a terminal and signals of Linux"
	direct_only "an emulator takes the signals itself"
	onpath
	stoptable xargs 20000
}

@test "a stop leaves the report exact, and the way on goes on: the parallel recipe" {
	native_only "a terminal and signals of Linux"
	direct_only "an emulator takes the signals itself"
	onpath
	stoptable parallel 20000
}

@test "a stop leaves the report exact, and the way on goes on: the progress recipe" {
	native_only "a terminal and signals of Linux"
	direct_only "an emulator takes the signals itself"
	onpath
	stoptable bar 20000
}

@test "a stop leaves the report exact, and the way on goes on: the several machines recipe" {
	native_only "a terminal and signals of Linux"
	direct_only "an emulator takes the signals itself"
	onpath
	sshhosts
	stoptable ssh 1000

	# Runs that the other machine is slow to start, held until release:
	# Ctrl+C here ends them there, or one that was starting at the stop
	# goes on, let go here, and its lines reach its report all the same.
	plain remake "$MS" "${msnames[@]}"
	rm -f switched*.txt waiting release
	mkdir "$d/slow"
	printf '#!/bin/sh\necho $$ >>%q\nwhile [ ! -e %q ]; do sleep 0.05; done\nexec %q "$@"\n' \
		"$PWD/waiting" "$PWD/release" "$PWD/bin/tolynx" >"$d/slow/tolynx"
	chmod +x "$d/slow/tolynx"
	# shellcheck disable=SC2016 # $PATH is the login's, at its login
	printf 'PATH=%q:$PATH\n' "$d/slow" >>"$d/home/.bashrc"
	stoprun INT waiting 2
	touch release
	mapfile -t held <waiting
	for p in "${held[@]}"; do ended "$p"; done
	lynxnow >now
	exact now
}

# waiting N: whether N runs wait on the other machine to start.
waiting()
{
	[ -e waiting ] && (($(wc -l <waiting) >= $1))
}
