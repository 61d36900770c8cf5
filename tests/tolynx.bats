#!/usr/bin/env bats
# Black-box tests of the built program, named by $TOLYNX, and run through
# $TOLYNX_RUNNER where set: Wine or qemu for a cross build.  A name ending in
# .exe is the Windows build, run under Wine (by default wine64).
# Fixtures are made here, in each test's own scratch folder, with printf's
# octal escapes.  System error texts and numbers are the platform's: on
# Linux ENOENT 2, EIO 5, EACCES 13, EISDIR 21, EFBIG 27, ESPIPE 29; the
# Windows C runtime's are noted where they differ.

MS='\254\252\002\000'
LYNX='\254\252\002\001'

setup()
{
	: "${TOLYNX:?TOLYNX must name the program under test}"
	# bats before 1.4, as Ubuntu 22.04 has it, gives no folder per test.
	if [ -z "${BATS_TEST_TMPDIR:-}" ]; then
		BATS_TEST_TMPDIR=$(mktemp -d "${BATS_TMPDIR:-/tmp}/tolynx.XXXXXX")
		own_tmpdir=1
	fi
	TOLYNX=$(realpath "$TOLYNX")
	[ -z "${NOARGV:-}" ] || NOARGV=$(realpath "$NOARGV")
	read -ra runner <<<"${TOLYNX_RUNNER:-}"
	win=
	nl=$'\n'
	if [[ $TOLYNX == *.exe ]]; then
		win=1
		nl=$'\r\n' # the console's text mode
		if ((${#runner[@]} == 0)); then
			runner=(wine64)
			[ -x /usr/lib/wine/wine64 ] && runner=(/usr/lib/wine/wine64)
		fi
		export WINEDEBUG=${WINEDEBUG:--all}
	fi
	cd "$BATS_TEST_TMPDIR" || return
}

teardown()
{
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

# need_strace: skip unless strace can trace the program itself.
need_strace()
{
	direct_only "strace would trace the emulator"
	command -v strace >/dev/null || skip "strace is not installed"
	# LeakSanitizer cannot run under ptrace.
	export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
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
	for n in "$@"; do printf "$LYNX"; done >"$BATS_TEST_TMPDIR/.want"
	cat "$@" | cmp - "$BATS_TEST_TMPDIR/.want"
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

@test "each header gets its verdict; only an MS file changes, at offset 3" {
	# name | bytes | status | message after the name, or "ok" | bytes after
	while IFS='|' read -r name in st msg after; do
		printf "$in" >"$name"
		tx "$name"
		if [ "$msg" = ok ]; then
			check "$st" "$name was successfully altered"$'\n' ''
		else
			check "$st" '' "$name$msg"$'\n'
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
	printf "$MS" >ms1
	printf "$MS" >ms2
	printf 'junk' >junk
	printf "$LYNX" >lynx

	tx ms1 ms1
	check 125 $'ms1 was successfully altered\n' $'ms1 is already set for the Lynx ruleset\n'

	tx junk ms2
	check 126 $'ms2 was successfully altered\n' $'junk is not a valid .dat file\n'
	bytes ms2 "$LYNX"

	printf "$MS" >ms1
	tx ms1 missing
	check 2 $'ms1 was successfully altered\n' $'missing: No such file or directory\n'
	bytes ms1 "$LYNX"

	tx lynx junk
	check 126 '' $'lynx is already set for the Lynx ruleset\njunk is not a valid .dat file\n'
	tx junk lynx
	check 125 '' $'junk is not a valid .dat file\nlynx is already set for the Lynx ruleset\n'
	tx missing junk lynx ms1
	[ "$rc" -eq 125 ]
	bytes junk 'junk'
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
	if [ -n "$win" ]; then
		check 13 '' $'dir: Permission denied\n' # EACCES: Windows opens no folder as a file
	else
		check 21 '' $'dir: Is a directory\n'
	fi
}

@test "devices: /dev/null and /dev/full hold no header and are not written" {
	native_only "Linux devices"
	tx /dev/null /dev/full
	check 126 '' $'/dev/null is not a valid .dat file\n/dev/full is not a valid .dat file\n'
}

@test "a file without write permission is refused at the open, whatever its header" {
	# Root may write anything, so the program runs as nobody there.
	d=$(mktemp -d /tmp/tolynx-ro.XXXXXX)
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
		# Wine wants a prefix of the user's own; it is made before the run,
		# so that none of Wine's start-up talk reaches the captured streams.
		cp "$TOLYNX" "$d/prog.exe"
		[ "$(id -u)" -eq 0 ] && chown 65534 "$d"
		wenv=(env HOME="$d" WINEPREFIX="$d/pfx" WINEDEBUG=-all)
		(cd "$d" && "${as[@]}" "${wenv[@]}" "${runner[@]}" wineboot --init) >/dev/null 2>&1
		(cd "$d" && "${as[@]}" "${wenv[@]}" "${runner[@]}" prog.exe ms lynx short) >out 2>err || rc=$?
		"${as[@]}" "${wenv[@]}" "${runner[0]%/*}/wineserver" -k >/dev/null 2>&1 || true
	else
		cp "$TOLYNX" "$d/prog"
		(cd "$d" && "${as[@]}" "${runner[@]}" ./prog ms lynx short) >out 2>err || rc=$?
	fi
	check 13 '' $'ms: Permission denied\nlynx: Permission denied\nshort: Permission denied\n'
	bytes "$d/ms" "$MS"
	bytes "$d/lynx" "$LYNX"
	rm -rf "$d"
}

@test "a failed read is the system's report and error number" {
	native_only "reads the Linux process's own memory"
	# Reading the process's own memory at offset 0 fails: nothing is mapped there.
	tx /proc/self/mem
	check 5 '' $'/proc/self/mem: Input/output error\n'
}

@test "a failed seek is the system's report and error number" {
	native_only "a FIFO"
	# A FIFO opens for update and yields an MS header, but cannot seek.
	mkfifo fifo
	exec {w}<>fifo
	printf "$MS" >&"$w"
	tx fifo
	exec {w}>&-
	check 29 '' $'fifo: Illegal seek\n'
}

@test "a file-size limit fails the write, and the run goes on" {
	native_only "the Linux file size limit"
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
	native_only "the Linux file size limit"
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
	script -qec "${cmd}nope; echo rc=\$?" /dev/null </dev/null >tty
	# Wine hides and shows the cursor around each write to its console.
	sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' tty | grep -q '^rc=2' || { echo "to a terminal:"; cat -v tty; return 1; }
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
	# Windows gives a program without a stdout handle a stream that
	# discards what it is given, without an error.
	lost=$'stdout: Bad file descriptor\n'
	[ -z "$win" ] || lost=
	same err $'junk is not a valid .dat file\nlynx is already set for the Lynx ruleset\n'"$lost"
	bytes ms "$LYNX"
	bytes junk 'junk'
	bytes lynx "$LYNX"
}

@test "a lost success line fails the run, and every file is still handled" {
	native_only "Linux devices"
	# where | names | status | stderr
	while IFS='|' read -r where names st msg; do
		for n in a b; do printf "$MS" >"$n"; done
		rc=0
		case $where in
		full) prog $names >/dev/full 2>err || rc=$? ;;
		closed) prog $names >&- 2>err || rc=$? ;;
		esac
		check "$st" '' "$(printf "$msg")"$'\n' || { echo "case $where $names"; return 1; }
		for n in a b; do bytes "$n" "$LYNX" || { echo "case $where $names"; return 1; }; done
	done <<'EOF'
full|a b|28|stdout: No space left on device
full|a missing b|2|missing: No such file or directory\nstdout: No space left on device
closed|a b|9|stdout: Bad file descriptor
closed|a missing b|2|missing: No such file or directory\nstdout: Bad file descriptor
EOF
}

@test "a reader that leaves early: every file is switched, and the run fails with EPIPE" {
	native_only "SIGPIPE"
	# Far more output than a pipe holds, so that writes go on after head has left.
	names=()
	for ((i = 0; i < 3000; i++)); do
		names+=("$(printf 'f%040d.dat' "$i")")
		printf "$MS" >"${names[i]}"
	done
	prog "${names[@]}" 2>err | head -n 1 >out
	rc=${PIPESTATUS[0]}
	check 32 "${names[0]} was successfully altered"$'\n' $'stdout: Broken pipe\n'
	all_lynx "${names[@]}"
}

@test "every call on the file can fail: the system's report and number, the file untouched" {
	need_strace
	f=$(pwd -P)/ms
	# call | error | bytes before | status | stderr after the name | bytes after
	while IFS='|' read -r call err before st msg after; do
		printf "$before" >"$f"
		rc=0
		strace -o /dev/null -P "$f" -e inject="$call:error=$err" "$TOLYNX" "$f" >out 2>err || rc=$?
		check "$st" '' "$f$msg"$'\n' || { echo "case $call $err"; return 1; }
		bytes "$f" "$after" || { echo "case $call $err"; return 1; }
	done <<EOF
openat|EIO|$MS|5|: Input/output error|$MS
openat|ENOSPC|$MS|28|: No space left on device|$MS
openat|EACCES|$MS|13|: Permission denied|$MS
read|EIO|$MS|5|: Input/output error|$MS
read|ENOSPC|$MS|28|: No space left on device|$MS
read|EACCES|$MS|13|: Permission denied|$MS
lseek|EIO|$MS|5|: Input/output error|$MS
lseek|ENOSPC|$MS|28|: No space left on device|$MS
lseek|EACCES|$MS|13|: Permission denied|$MS
write|EIO|$MS|5|: Input/output error|$MS
write|ENOSPC|$MS|28|: No space left on device|$MS
write|EACCES|$MS|13|: Permission denied|$MS
close|EIO|$MS|5|: Input/output error|$LYNX
close|EIO|$LYNX|125| is already set for the Lynx ruleset|$LYNX
close|EIO|junk|126| is not a valid .dat file|junk
EOF
}

@test "one failed write to stdout fails the run, and every file is still switched" {
	need_strace
	names=()
	for ((i = 0; i < 300; i++)); do
		names+=("$(printf 'm%03d.dat' "$i")")
		printf "$MS" >"${names[i]}"
	done
	# Only the first of several writes of the log fails.
	rc=0
	strace -o /dev/null -P "$(pwd -P)/log" -e inject=write:error=EIO:when=1 \
		"$TOLYNX" "${names[@]}" >log 2>err || rc=$?
	[ "$rc" -eq 5 ] || { echo "status $rc"; cat err; return 1; }
	same err $'stdout: Input/output error\n'
	all_lynx "${names[@]}"
}

@test "the file is asked for its 4 header bytes and given 1 byte at offset 3" {
	need_strace
	f=$(pwd -P)/ms
	{ printf "$MS"; head -c 100000 /dev/zero; } >"$f"
	strace -o trace -P "$f" "$TOLYNX" "$f" >/dev/null
	# The descriptor's number and the spacing are the system's.
	sed -E 's/ +=/ =/; s/^(openat.*) = [0-9]+$/\1 = FD/; s/^([a-z]+)\([0-9]+/\1(FD/' trace >calls
	same calls "openat(AT_FDCWD, \"$f\", O_RDWR) = FD
read(FD, \"\\254\\252\\2\\0\", 4) = 4
lseek(FD, 3, SEEK_SET) = 3
write(FD, \"\\1\", 1) = 1
close(FD) = 0
+++ exited with 0 +++
"
}

@test "a 32-bit build opens files for large-file access" {
	native_only "Windows"
	# Byte 4 of an ELF header is its class: 1 for 32-bit.
	[ "$(od -An -tu1 -j4 -N1 "$TOLYNX" | tr -d ' ')" = 1 ] || skip "a 64-bit build"
	[[ ${runner[0]:-} == qemu-* ]] || skip "shown through qemu's -strace"
	printf "$MS" >ms
	"${runner[@]}" -strace "$TOLYNX" ms >out 2>trace
	grep 'openat(AT_FDCWD,"ms",' trace >open
	grep -q 'O_LARGEFILE' open || { cat open; return 1; }
	bytes ms "$LYNX"
}

@test "a program that is running is refused at the open (ETXTBSY)" {
	native_only "a Linux executable"
	cp "$(command -v sleep)" ./slp
	./slp 30 &
	pid=$!
	# Busy only once the exec is done: wait for it, not for a guessed time.
	for ((i = 0; i < 300; i++)); do
		[ "$(readlink "/proc/$pid/exe")" = "$(pwd -P)/slp" ] && break
		sleep 0.1
	done
	tx ./slp
	kill "$pid"
	check 26 '' $'./slp: Text file busy\n'
	cmp ./slp "$(command -v sleep)"
}

@test "a file on a read-only file system is refused at the open (EROFS)" {
	native_only "a Linux mount"
	mkdir ro
	mount -t tmpfs -o size=64k tmpfs ro 2>/dev/null || skip "this machine does not let the test mount a tmpfs"
	printf "$MS" >ro/ms
	if ! mount -o remount,ro ro; then
		umount ro
		skip "this machine does not let the test remount read-only"
	fi
	tx ro/ms
	umount ro
	check 30 '' $'ro/ms: Read-only file system\n'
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

@test "the start-up code expands *.dat: each match once, the rest untouched" {
	windows_only "the shell expands patterns on Linux"
	for n in a b c; do printf "$MS" >"$n.dat"; done
	printf "$MS" >d.txt
	printf "$MS" >dat
	tx '*.dat'
	[ "$rc" -eq 0 ] || { echo "status $rc"; cat err; return 1; }
	same err ''
	# The order is the start-up code's; each match comes once.
	sort out >sorted
	same sorted $'a.dat was successfully altered\nb.dat was successfully altered\nc.dat was successfully altered\n'
	for n in a b c; do bytes "$n.dat" "$LYNX"; done
	bytes d.txt "$MS"
	bytes dat "$MS"
}

@test "a pattern that matches nothing reaches the open as it was given" {
	windows_only "the shell expands patterns on Linux"
	printf "$MS" >a.txt
	tx 'none*.dat' 'a?.dat'
	# EINVAL: Windows file names may not hold * or ?.
	check 22 '' $'none*.dat: Invalid argument\na?.dat: Invalid argument\n'
	bytes a.txt "$MS"
}

@test "a quoted name with a space is one file" {
	windows_only "the shell splits the command line on Linux"
	printf "$MS" >'my file.dat'
	printf "$MS" >my
	printf "$MS" >file.dat
	tx 'my file.dat'
	check 0 $'my file.dat was successfully altered\n' ''
	bytes 'my file.dat' "$LYNX"
	bytes my "$MS"
	bytes file.dat "$MS"
}

@test "a name is the file it names: ａ.dat is not a.dat" {
	windows_only "no best-fit mapping on Linux"
	printf "$MS" >a.dat
	printf "$MS" >ａ.dat
	tx ａ.dat
	check 0 $'ａ.dat was successfully altered\n' ''
	bytes ａ.dat "$LYNX"
	bytes a.dat "$MS"
}

@test "names in any script, named and matched, print as their UTF-8 bytes" {
	windows_only "the shell matches on Linux"
	switch_all 日本.dat ж.dat 🎲.dat é.dat
	for n in 日本.dat ж.dat 🎲.dat é.dat; do printf "$MS" >"$n"; done
	tx '*.dat'
	# In the ordinal order of their UTF-16 names.
	check 0 $'é.dat was successfully altered\nж.dat was successfully altered\n日本.dat was successfully altered\n🎲.dat was successfully altered\n' ''
	for n in 日本.dat ж.dat 🎲.dat é.dat; do bytes "$n" "$LYNX"; done
}

@test "*.dat and ?.dat match long names alone, each once, in order" {
	windows_only "the shell matches on Linux"
	for n in a.dat b.DAT 'x[1].dat' level.datx level.dat_old longfilename.data c.txt ab.dat; do
		printf "$MS" >"$n"
	done
	tx '*.dat'
	check 0 $'a.dat was successfully altered\nab.dat was successfully altered\nb.DAT was successfully altered\nx[1].dat was successfully altered\n' ''
	for n in a.dat ab.dat b.DAT 'x[1].dat'; do bytes "$n" "$LYNX"; done
	for n in level.datx level.dat_old longfilename.data c.txt; do bytes "$n" "$MS"; done

	for n in a.dat ab.dat b.DAT 🎲.dat; do printf "$MS" >"$n"; done
	tx '?.dat'
	check 0 $'a.dat was successfully altered\nb.DAT was successfully altered\n🎲.dat was successfully altered\n' ''
	bytes ab.dat "$MS"
}

@test "sub\\*.dat keeps the folder as typed" {
	windows_only "the shell matches on Linux"
	mkdir sub
	printf "$MS" >sub/a.dat
	printf "$MS" >a.dat
	tx 'sub\*.dat'
	check 0 $'sub\\a.dat was successfully altered\n' ''
	bytes sub/a.dat "$LYNX"
	bytes a.dat "$MS"
}

# batch LINE...: run the lines as a batch file that cmd.exe reads itself, as
# a Windows user's would be; @TOLYNX@ stands for the program's Windows path.
batch()
{
	local line exe="Z:${TOLYNX//\//\\}"
	for line in "$@"; do
		printf '@%s\r\n' "${line//@TOLYNX@/\"$exe\"}"
	done >run.bat
	rc=0
	"${runner[@]}" cmd /c run.bat >out 2>err || rc=$?
}

# headers WANT: every file here but the run's own, with its bytes, is as
# WANT lists them, one a line.
headers()
{
	local f
	for f in *; do
		case $f in out | err | run.bat) continue ;; esac
		[ -f "$f" ] && printf '%s: %s\n' "$f" "$(od -An -tx1 "$f" | tr -d ' \n')"
	done | diff - <(printf '%s' "$1")
}

@test "from cmd.exe, a quoted pattern expands like any other" {
	windows_only "cmd.exe"
	mkdir 'my games'
	printf "$MS" >'my games/a.dat'
	printf "$MS" >'my games/b.dat'
	printf "$MS" >a.dat
	printf "$MS" >'my file.dat'
	batch '@TOLYNX@ "my games\*.dat" "my "file.dat'
	check 0 $'my games\\a.dat was successfully altered\nmy games\\b.dat was successfully altered\nmy file.dat was successfully altered\n' ''
	bytes 'my games/a.dat' "$LYNX"
	bytes 'my games/b.dat' "$LYNX"
	bytes 'my file.dat' "$LYNX"
	bytes a.dat "$MS"
}

@test "a match is the very entry listed: trailing dots and blanks, device names" {
	windows_only "Win32 path rules"
	for n in k.dat k.dat. m.dat 'm.dat ' nul.dat con.dat aux.dat com1.dat plain.dat; do
		printf "$MS" >"$n"
	done
	tx 'k*.'
	check 0 $'k.dat. was successfully altered\n' ''
	tx 'm?dat?'
	check 0 $'m.dat  was successfully altered\n' ''
	headers "aux.dat: acaa0200
com1.dat: acaa0200
con.dat: acaa0200
k.dat: acaa0200
k.dat.: acaa0201
m.dat: acaa0200
m.dat : acaa0201
nul.dat: acaa0200
plain.dat: acaa0200
"
	# No device is opened for a file that bears its name, and none hangs.
	tx '*.dat'
	check 0 $'aux.dat was successfully altered\ncom1.dat was successfully altered\ncon.dat was successfully altered\nk.dat was successfully altered\nm.dat was successfully altered\nnul.dat was successfully altered\nplain.dat was successfully altered\n' ''
	headers "aux.dat: acaa0201
com1.dat: acaa0201
con.dat: acaa0201
k.dat: acaa0201
k.dat.: acaa0201
m.dat: acaa0201
m.dat : acaa0201
nul.dat: acaa0201
plain.dat: acaa0201
"
}

@test "a pattern passes over hidden and system files; a name typed outright does not" {
	windows_only "file attributes"
	for n in a.dat h.dat s.dat z.dat; do printf "$MS" >"$n"; done
	batch 'attrib +h h.dat' 'attrib +s s.dat' '@TOLYNX@ *.dat'
	check 0 $'a.dat was successfully altered\nz.dat was successfully altered\n' ''
	headers $'a.dat: acaa0201\nh.dat: acaa0200\ns.dat: acaa0200\nz.dat: acaa0201\n'
	batch '@TOLYNX@ h.dat s.dat'
	check 0 $'h.dat was successfully altered\ns.dat was successfully altered\n' ''
	bytes h.dat "$LYNX"
	bytes s.dat "$LYNX"
}

@test "*.* is every name, one without a dot too" {
	windows_only "cmd's patterns"
	mkdir d
	for n in README a.dat b.c.d; do printf "$MS" >"d/$n"; done
	tx 'd\*.*'
	check 0 $'d\\README was successfully altered\nd\\a.dat was successfully altered\nd\\b.c.d was successfully altered\n' ''
	for n in README a.dat b.c.d; do bytes "d/$n" "$LYNX"; done
}

# console CMD: run CMD in a terminal, which Wine makes the program's
# console, and keep the text shown, without Wine's cursor sequences and
# the terminal's carriage returns.
console()
{
	script -qec "$1" /dev/null </dev/null >tty || true
	sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' tty >shown
}

@test "on the console every name reads right, in the order of the files" {
	windows_only "the Windows console"
	for n in é.dat ж.dat 日本.dat; do printf "$MS" >"$n"; done
	printf 'junk' >bad.dat
	cmd=$(printf '%q ' "${runner[@]}" "$TOLYNX")
	console "${cmd}é.dat bad.dat ж.dat 日本.dat"
	diff shown - <<<$'é.dat was successfully altered\nbad.dat is not a valid .dat file\nж.dat was successfully altered\n日本.dat was successfully altered'
	for n in é.dat ж.dat 日本.dat; do bytes "$n" "$LYNX"; done

	# Redirected, the same lines are the exact UTF-8 bytes.
	for n in é.dat ж.dat 日本.dat; do printf "$MS" >"$n"; done
	prog é.dat bad.dat ж.dat 日本.dat >both 2>&1 && rc=0 || rc=$?
	[ "$rc" -eq 126 ]
	same both $'é.dat was successfully altered\nbad.dat is not a valid .dat file\nж.dat was successfully altered\n日本.dat was successfully altered\n'
}
