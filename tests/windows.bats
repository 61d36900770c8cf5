#!/usr/bin/env bats
# Black-box tests of what is Windows' own: the command line, patterns,
# opening by exact name, the console and its window, and the system's own
# words for a failure.  They run the Windows build under Wine; the console
# window ones need an X display ($DISPLAY), as Wine opens a window only on
# one, and the helper program $WINHELP.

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
	windows_only "the Windows build's own"
}

@test "a pattern that matches nothing names no file, as a Unix shell's does" {
	printf "$MS" >a.txt
	tx 'none*.dat' 'a?.dat' 'nodir\*.dat'
	check 2 '' $'none*.dat: No such file or directory\na?.dat: No such file or directory\nnodir\\*.dat: No such file or directory\n'
	bytes a.txt "$MS"
}

@test "a quoted name with a space is one file" {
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
	printf "$MS" >a.dat
	printf "$MS" >ａ.dat
	tx ａ.dat
	check 0 $'ａ.dat was successfully altered\n' ''
	bytes ａ.dat "$LYNX"
	bytes a.dat "$MS"
}

@test "names in any script, named and matched, print as their UTF-8 bytes" {
	switch_all 日本.dat ж.dat 🎲.dat é.dat
	for n in 日本.dat ж.dat 🎲.dat é.dat; do printf "$MS" >"$n"; done
	tx '*.dat'
	# In the ordinal order of their UTF-16 names.
	check 0 $'é.dat was successfully altered\nж.dat was successfully altered\n日本.dat was successfully altered\n🎲.dat was successfully altered\n' ''
	for n in 日本.dat ж.dat 🎲.dat é.dat; do bytes "$n" "$LYNX"; done
}

@test "*.dat and ?.dat match long names alone, each once, in order" {
	for n in a.dat b.DAT 'x[1].dat' level.datx level.dat_old longfilename.data c.txt dat ab.dat; do
		printf "$MS" >"$n"
	done
	tx '*.dat'
	check 0 $'a.dat was successfully altered\nab.dat was successfully altered\nb.DAT was successfully altered\nx[1].dat was successfully altered\n' ''
	for n in a.dat ab.dat b.DAT 'x[1].dat'; do bytes "$n" "$LYNX"; done
	for n in level.datx level.dat_old longfilename.data c.txt dat; do bytes "$n" "$MS"; done

	for n in a.dat ab.dat b.DAT 🎲.dat; do printf "$MS" >"$n"; done
	tx '?.dat'
	check 0 $'a.dat was successfully altered\nb.DAT was successfully altered\n🎲.dat was successfully altered\n' ''
	bytes ab.dat "$MS"
}

@test "sub\\*.dat keeps the folder as typed" {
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

@test "a pattern passes over hidden and system files, and a name typed outright does not" {
	for n in a.dat h.dat s.dat z.dat; do printf "$MS" >"$n"; done
	batch 'attrib +h h.dat' 'attrib +s s.dat' '@TOLYNX@ *.dat'
	check 0 $'a.dat was successfully altered\nz.dat was successfully altered\n' ''
	headers $'a.dat: acaa0201\nh.dat: acaa0200\ns.dat: acaa0200\nz.dat: acaa0201\n'
	batch '@TOLYNX@ h.dat s.dat'
	check 0 $'h.dat was successfully altered\ns.dat was successfully altered\n' ''
	bytes h.dat "$LYNX"
	bytes s.dat "$LYNX"
}

@test "*.* is every name, *. every name without a dot, as in cmd" {
	mkdir d
	for n in README a.dat b.c.d; do printf "$MS" >"d/$n"; done
	tx 'd\*.*'
	check 0 $'d\\README was successfully altered\nd\\a.dat was successfully altered\nd\\b.c.d was successfully altered\n' ''
	for n in README a.dat b.c.d; do bytes "d/$n" "$LYNX"; done

	for n in README a.dat b.c.d; do printf "$MS" >"d/$n"; done
	tx 'd\*.'
	check 0 $'d\\README was successfully altered\n' ''
	bytes d/README "$LYNX"
	bytes d/a.dat "$MS"
}

@test "on the console every name reads right, in the order of the files" {
	for n in é.dat ж.dat 日本.dat; do printf "$MS" >"$n"; done
	printf 'junk' >bad.dat
	cmd=$(printf '%q ' "${runner[@]}" "$TOLYNX")
	console "${cmd}é.dat bad.dat ж.dat 日本.dat"
	# Wine's Unix terminal is no window of the program's own: no prompt.
	diff shown - <<<$'é.dat was successfully altered\nbad.dat is not a valid .dat file\nж.dat was successfully altered\n日本.dat was successfully altered'
	for n in é.dat ж.dat 日本.dat; do bytes "$n" "$LYNX"; done

	# Redirected, the same lines are the exact UTF-8 bytes.
	for n in é.dat ж.dat 日本.dat; do printf "$MS" >"$n"; done
	prog é.dat bad.dat ж.dat 日本.dat >both 2>&1 && rc=0 || rc=$?
	[ "$rc" -eq 126 ]
	same both $'é.dat was successfully altered\nbad.dat is not a valid .dat file\nж.dat was successfully altered\n日本.dat was successfully altered\n'
}

@test "on the console each file's line shows once the file is done" {
	# The read of a FIFO waits for a writer: the line before it must show.
	printf "$MS" >a.dat
	mkfifo fifo
	exec {w}<>fifo
	cmd=$(printf '%q ' "${runner[@]}" "$TOLYNX")
	script -qec "${cmd}a.dat fifo" /dev/null </dev/null >typescript &
	pid=$!
	seen=
	for ((i = 0; i < 1200; i++)); do
		grep -q 'a.dat was successfully altered' typescript && seen=1 && break
		sleep 0.05
	done
	printf 'junk' >&"$w"
	wait "$pid" || true
	exec {w}>&-
	[ -n "$seen" ] || { echo "not shown while the FIFO waited:"; cat -v typescript; return 1; }
	sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' typescript >shown
	diff shown - <<<$'a.dat was successfully altered\nfifo is not a valid .dat file'
}

@test "on the console a character cut between two writes reads whole" {
	# Each line goes to the console writer in pieces of 512 bytes, which
	# it reads at most 4096 bytes at a time; after a folder of two ASCII
	# letters, folders of 127 ж and a slash put the cuts from byte 1024 on
	# inside a ж.  The bytes about each cut differ, so that one left
	# behind by the cut would show.
	d=$(printf 'ж%.0s' {1..127})
	p=qq/$d/$d/$d/$d/$d/$d/$d/$d/$d/$d
	mkdir -p "$p"
	want=
	for ((i = 10; i < 40; i++)); do
		printf "$MS" >"$p/$i.dat"
		want+="$p/$i.dat was successfully altered"$'\n'
	done
	cmd=$(printf '%q ' "${runner[@]}" "$TOLYNX")
	# A line as wide as the longest, which the console would wrap.
	console "stty cols 9999; ${cmd}'$p/*.dat'"
	diff shown - <<<"${want%$'\n'}"

	# A line past what the writer reads at once: the failure line of a
	# name in 17 such folders, some 4,400 bytes.
	p=qq
	for ((i = 0; i < 17; i++)); do p+=\\$d; done
	console "stty cols 9999; ${cmd}'$p\\x.dat'"
	diff shown - <<<"$p\\x.dat: No such file or directory"
}

@test "two runs on one console at once: no line of one is mixed into a line of the other" {
	# Eleven folders of 200 letters: lines of about 2,200 bytes each.
	want=
	runs=
	cmd=$(printf '%q ' "${runner[@]}" "$TOLYNX")
	for c in a b; do
		d=$(printf "$c%.0s" {1..200})
		p=$c/$d/$d/$d/$d/$d/$d/$d/$d/$d/$d
		mkdir -p "$p"
		for ((i = 10; i < 40; i++)); do
			printf "$MS" >"$p/$i.dat"
			want+="$p/$i.dat was successfully altered"$'\n'
		done
		runs+="${cmd}'$p/*.dat' & "
	done
	console "stty cols 9999; ${runs}wait"
	sort shown | diff - <(printf '%s' "$want" | sort)
}

@test "on the console a redirected stream keeps its lines in its file" {
	printf "$MS" >a.dat
	cmd=$(printf '%q ' "${runner[@]}" "$TOLYNX")
	console "${cmd}a.dat missing.dat >out.txt"
	diff shown - <<<'missing.dat: No such file or directory'
	same out.txt $'a.dat was successfully altered\n'

	printf "$MS" >a.dat
	console "${cmd}a.dat missing.dat 2>err.txt"
	diff shown - <<<'a.dat was successfully altered'
	same err.txt $'missing.dat: No such file or directory\n'

	# The console's last lines come as the program ends: all of them show,
	# stdout's as well as stderr's: 400 missing files, then 400 MS files.
	files=$(printf 'm%s.dat ' {001..400})
	for out in '>out.txt' '2>err.txt'; do
		console "stty cols 200; ${cmd}$files$out"
		if [ "$out" = '>out.txt' ]; then
			want=$(printf 'm%s.dat: No such file or directory\n' {001..400})
			for n in m{001..400}.dat; do printf "$MS" >"$n"; done
		else
			want=$(printf 'm%s.dat was successfully altered\n' {001..400})
		fi
		diff shown - <<<"$want" || { echo "case $out"; return 1; }
	done
}

@test "into a file or a pipe the lines go in writes of whole lines, as many as 512 bytes hold" {
	[ -n "${STRACE:-}" ] || skip "strace is not installed"
	# Lines of 64 bytes, 8 of which fill 512; of 65, 7 to a write.  Each
	# write is seen as Wine makes it, its LFs turned into CR LF.
	while IFS='|' read -r pattern to; do
		many 40 "$pattern"
		glob="${pattern%%%*}*.dat"
		st=(-f -o trace -e trace=write -e signal=none -s 4096)
		case $to in
		file) "$STRACE" "${st[@]}" "${runner[@]}" "$TOLYNX" "$glob" >out ;;
		pipe) "$STRACE" "${st[@]}" "${runner[@]}" "$TOLYNX" "$glob" | cat >out ;;
		esac
		[ "$(grep -c 'was successfully altered' out)" -eq 40 ] || { echo "case $pattern $to: lines lost"; return 1; }
		grep 'write([0-9]*, ".* was successfully altered' trace >writes
		if grep -v '\\r\\n", [0-9]*) = [0-9]*$' writes; then
			echo "case $pattern $to: a write that does not end a line"
			return 1
		fi
		awk '{ n = length($0) } held + n > 512 { print bytes; held = bytes = 0 }
			{ held += n; bytes += n + 1 } END { print bytes }' out >want
		sed 's/.* = //' writes | diff want - || { echo "case $pattern $to: the writes"; return 1; }
	done <<'ROWS'
f%033d.dat|file
f%033d.dat|pipe
g%034d.dat|pipe
ROWS
}

@test "a console that refuses the output fails the run, and every file is still switched" {
	# stdout is the console's input, a console handle that takes no
	# output: the writer's every write is refused.  With one file, the
	# close of stdout is all that waits for the writer.
	for files in 'a.dat' 'a.dat b.dat'; do
		read -ra args <<<"$files"
		for n in "${args[@]}"; do printf "$MS" >"$n"; done
		"${runner[@]}" "$WINHELP" start refuse - "$(winpath "$TOLYNX")" "${args[@]}" >shown
		{ same shown $'status 5\n' && same err.txt $'stdout: Input/output error\n'; } ||
			{ echo "with $files"; return 1; }
		all_lynx "${args[@]}"
	done
}

@test "each stream's lines reach its own console handle, one that refuses them or not" {
	# stdout is the console's input, stderr its screen: what stderr says
	# shows, the lost success line among it.
	printf "$MS" >a.dat
	start inout a.dat a.dat missing.dat
	diff shown - <<EOF
missing.dat: No such file or directory
stdout: Input/output error
Press any key to close this window . . .
waited
status 2
EOF
	bytes a.dat "$LYNX"
}

@test "a folder, typed or matched, is a folder" {
	mkdir games
	printf "$MS" >gamma.dat
	tx games 'ga*'
	check 21 $'gamma.dat was successfully altered\n' $'games: Is a directory\ngames: Is a directory\n'
	bytes gamma.dat "$LYNX"
}

@test "a file in use by another program is reported in the system's own words" {
	printf "$MS" >a.dat
	printf "$MS" >b.dat
	hold a.dat
	# Typed, and matched, which opens the entry listed.
	tx a.dat b.dat 'a*.dat'
	release
	# The runtime calls it EACCES; Wine's words for the sharing violation.
	check 13 $'b.dat was successfully altered\n' $'a.dat: Sharing violation.\na.dat: Sharing violation.\n'
	bytes a.dat "$MS"
	bytes b.dat "$LYNX"
}

# named FILE TEXT: FILE's lines, sorted, each without the TEXT it ends in
# and from data on: the names of the files they tell of.
named()
{
	tr -d '\r' <"$1" | sed -e "s/$2\$//" -e 's/^.*\\data\\/data\\/' | sort
}

@test "a whole tree, from cmd, as the manual shows it, and again after it" {
	mkdir -p data/sub/deeper
	for n in data/a.dat data/sub/b.DAT data/sub/deeper/c.dat data/x.datx data/sub/y.txt; do
		printf "$MS" >"$n"
	done
	# The manual's line, as a batch file has it: each % doubled.
	line=$(recipe cmd)
	line=${line//%/%%}
	line=${line//tolynx /@TOLYNX@ }
	# Wine's cmd names each file from data on, as typed; Windows' from its
	# full path.
	tree=$'data\\a.dat\ndata\\sub\\b.DAT\ndata\\sub\\deeper\\c.dat'
	batch "$line"
	[ "$rc" -eq 0 ] || { echo "status $rc"; cat err; return 1; }
	same out ''
	same err ''
	named switched.txt ' was successfully altered' | diff - <(sort <<<"$tree")
	all_lynx data/a.dat data/sub/b.DAT data/sub/deeper/c.dat
	bytes data/x.datx "$MS"
	bytes data/sub/y.txt "$MS"

	# Again: the report keeps each file once, and the files already
	# switched are refused.
	batch "$line"
	named switched.txt ' was successfully altered' | diff - <(sort <<<"$tree")
	named err ' is already set for the Lynx ruleset' | diff - <(sort <<<"$tree")
}

# helper MODE ARG...: runs winhelp, whose report, a Windows program's
# lines that end in CR LF, lands in shown with plain line ends.
helper()
{
	"${runner[@]}" "$WINHELP" "$@" >seen
	tr -d '\r' <seen >shown
}

# start HOW WATCH ARG...: starts the program as winhelp's HOW says, in its
# own console window where it has one, and keeps what a person saw there.
start()
{
	[ -n "${DISPLAY:-}" ] || skip "no X display: Wine opens a console window only on one"
	local how=$1 watch=$2
	shift 2
	helper start "$how" "$watch" "$(winpath "$TOLYNX")" "$@"
}

@test "started from Explorer, it waits for a key after its last line, and keeps its status" {
	printf "$MS" >a.dat
	printf 'junk' >junk.dat
	mkdir level
	# A folder dropped on it comes as its full path.
	start explorer a.dat a.dat junk.dat "$(winpath level)" missing.dat
	diff shown - <<EOF
a.dat was successfully altered
junk.dat is not a valid .dat file
$(winpath level): Is a directory
missing.dat: No such file or directory
Press any key to close this window . . .
waited
status 2
EOF
	bytes a.dat "$LYNX"
}

@test "started from Explorer with no file, it tells in its window how it is used, and waits" {
	start explorer +
	diff shown - <<EOF
Usage: $(winpath "$TOLYNX") DATFILE ...
Drop .dat files onto tolynx.exe to switch them, or run it from a command prompt.
Press any key to close this window . . .
waited
status 127
EOF
	# In its window only: stdout and stderr, which scripts read, never hold it.
	start allfile -
	diff shown - <<<'status 127'
	same out.txt ''
	same err.txt "Usage: $(winpath "$TOLYNX") DATFILE ..."$'\n'
}

@test "it waits only in a window of its own that a person is at, never for a script" {
	# how | what is seen after the program's lines.  A detached program
	# has no stdout, and its line is lost: EBADF, as for a closed one.
	while IFS='|' read -r how after; do
		printf "$MS" >a.dat
		rm -f out.txt err.txt
		# The window is read where the program waits; one that does not
		# may be gone before it could be.
		watch=-
		[ "$how" != own ] || watch=a.dat
		start "$how" "$watch" a.dat
		want=$(printf "$after")
		diff shown - <<<"$want" || { echo "case $how"; return 1; }
		bytes a.dat "$LYNX"
	done <<'EOF'
own|a.dat was successfully altered\nPress any key to close this window . . .\nwaited\nstatus 0
ownhidden|status 0
hidden|status 0
nowindow|status 0
detached|status 9
nulin|status 0
allfile|status 0
EOF
	# The last, all of whose output went to files.
	same out.txt $'a.dat was successfully altered\n'
	same err.txt ''

	# Its lines in a file, and only its lines: the prompt is the console's.
	printf "$MS" >a.dat
	start outfile a.dat a.dat missing.dat
	diff shown - <<<$'missing.dat: No such file or directory\nPress any key to close this window . . .\nwaited\nstatus 2'
	same out.txt $'a.dat was successfully altered\n'
}

@test "from a batch file or cmd, double-clicked, it does not wait" {
	[ -n "${DISPLAY:-}" ] || skip "no X display: Wine opens a console window only on one"
	printf "$MS" >a.dat
	printf '@%s a.dat\r\n' "\"$(winpath "$TOLYNX")\"" >run.bat
	"${runner[@]}" "$WINHELP" start explorer - "$(winpath run.bat)" >seen
	same seen $'status 0\n'
	bytes a.dat "$LYNX"

	printf "$MS" >a.dat
	"${runner[@]}" "$WINHELP" start explorer - cmd.exe /c "$(winpath "$TOLYNX")" a.dat >seen
	same seen $'status 0\n'
	bytes a.dat "$LYNX"
}

@test "Ctrl+C stops the run once the file in hand is done, and it ends as Windows ends a program at Ctrl+C" {
	[ -n "${DISPLAY:-}" ] || skip "no X display: Wine makes a console of a program's own only on one"
	# A named pipe is a file that waits for its data: Ctrl+C comes while
	# the program reads it.
	pipe='\\.\pipe\tolynx-'$$
	# event | status | stdout | b.dat after
	while IFS='|' read -r ev st lines after; do
		printf "$MS" >a.dat
		printf "$MS" >b.dat
		"${runner[@]}" "$WINHELP" interrupt "$ev" "$pipe" "$(winpath "$TOLYNX")" a.dat "$pipe" b.dat >seen
		printf -v lines "$lines"
		{ same seen "status $st"$'\n' && same out.txt "$lines" &&
			same err.txt "$pipe is not a valid .dat file"$'\n' && bytes b.dat "$after"; } ||
			{ echo "case $ev"; return 1; }
		bytes a.dat "$LYNX"
	done <<ROWS
c|3221225786|a.dat was successfully altered\n|$MS
ignored|126|a.dat was successfully altered\nb.dat was successfully altered\n|$LYNX
ROWS

	# Started from Explorer, it still shows its lines and waits for a key
	# in its window, and only then ends as at Ctrl+C.
	printf "$MS" >a.dat
	printf "$MS" >b.dat
	helper interrupt explorer "$pipe" "$(winpath "$TOLYNX")" a.dat "$pipe" b.dat
	diff shown - <<SEEN
a.dat was successfully altered
$pipe is not a valid .dat file
Press any key to close this window . . .
waited
status 3221225786
SEEN
	bytes a.dat "$LYNX"
	bytes b.dat "$MS"
}

@test "the command line as Windows hands it over: the program's name is no pattern, and a name that is no UTF-16 names no file" {
	# cmdline  | files made MS | status | stdout | stderr
	while IFS='|' read -r cl made st out err; do
		read -ra args <<<"$made"
		for n in "${args[@]}"; do printf "$MS" >"$n"; done
		"${runner[@]}" "$WINHELP" start cmdline - "$(winpath "$TOLYNX")" "$cl" >seen
		printf -v out "$out"
		printf -v err "$err"
		{ same seen "status $st"$'\n' && same out.txt "$out" && same err.txt "$err"; } ||
			{ echo "case $cl"; return 1; }
	done <<'ROWS'
t* a.dat|t1.dat t2.dat a.dat|0|a.dat was successfully altered\n|
tolynx x\uDC80.dat||22||x\355\262\200.dat: Invalid argument\n
ROWS
	bytes t1.dat "$MS"
	bytes t2.dat "$MS"
}

@test "the wait for a key ends at a key pressed after the prompt, Ctrl+C among them, and at nothing else" {
	[ -n "${DISPLAY:-}" ] || skip "no X display: Wine opens a console window only on one"
	printf "$MS" >a.dat
	# A named pipe holds the run up while keys are pressed.
	pipe='\\.\pipe\tolynx-keys-'$$
	helper keys "$pipe" "$(winpath "$TOLYNX")" a.dat "$pipe"
	diff shown - <<SEEN
a.dat was successfully altered
$pipe is not a valid .dat file
Press any key to close this window . . .
stayed
status 126
SEEN
	bytes a.dat "$LYNX"
}

# ownprefix: a Wine prefix of the test's own, a copy of the session's with
# a Wine server of its own, so that what an installer changes stays there;
# its drive T: is the test's folder.
ownprefix()
{
	[ -n "${MSI:-}" ] || skip "no installer was built: wixl, msitools or faketime is missing"
	userprefix "$BATS_TEST_TMPDIR" "$(id -u)"
	WINEPREFIX=$BATS_TEST_TMPDIR/pfx
	export WINEPREFIX
	prefixes+=("$WINEPREFIX")
	ln -s "$BATS_TEST_TMPDIR" "$WINEPREFIX/dosdevices/t:"
	user=$(cd "$WINEPREFIX/drive_c/users" && echo */AppData/Roaming)
	user=${user%%/*}
	sendto=$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/SendTo
	userdir="C:\\users\\$user\\AppData\\Local\\Programs\\tolynx\\"
	alldir="C:\\Program Files\\tolynx\\"
	userenv='HKCU\Environment'
	sysenv='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
	# A profile's Send To holds entries of its own.
	: >"$sendto/mine.txt"
}

# reg ARG...: Windows' reg, its output as Unix lines.
reg()
{
	"${runner[@]}" reg "$@" 2>&1 | tr -d '\r'
}

# machine: what an install may change: the user's and the system's
# environment, the Uninstall keys, the program's own key, and every file
# and folder on drive C but Windows Installer's own cache.  One ; left at
# the end of a PATH is Windows Installer's way, and does not count.
machine()
{
	local k
	for k in "$userenv" "$sysenv" 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
		'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' 'HKCU\Software\tolynx' \
		'HKLM\Software\tolynx'; do
		"${runner[@]}" reg query "$k" /s 2>/dev/null | tr -d '\r' | sed '/^ *PATH /s/;$//'
	done
	(cd "$WINEPREFIX/drive_c" && find . ! -path './windows/Installer*' | LC_ALL=C sort)
}

# msi ARG...: msiexec, silent; its status in rc.  Wine hands on the low
# byte of Windows Installer's status: 1603 comes as 67.
msi()
{
	rc=0
	"${runner[@]}" msiexec "$@" /qn || rc=$?
}

# pathof KEY: the PATH that the environment KEY holds.
pathof()
{
	reg query "$1" /v PATH | sed -n 's/^ *PATH *REG_[A-Z_]*SZ *//p'
}

# apps: the Apps list's entries for tolynx, name, version and publisher.
apps()
{
	local k
	for k in 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
		'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'; do
		reg query "$k" /s
	done | awk '
		/^HKEY/ { if (name == "tolynx") printf "%s", entry; entry = ""; name = "" }
		match($0, /^ *(DisplayName|DisplayVersion|Publisher) +REG_SZ +/) {
			v = substr($0, RLENGTH + 1)
			if ($1 == "DisplayName") name = v
			entry = entry $1 " " v "\n"
		}
		END { if (name == "tolynx") printf "%s", entry }'
}

@test "installed per user or for all users, tolynx runs by name in a new console, on PATH once, and uninstalled leaves the machine as it was" {
	ownprefix
	m=$(winpath "$MSI")
	# The user's own PATH entries and Send To entry, there before.
	reg add "$userenv" /v PATH /t REG_EXPAND_SZ /d 'C:\mine;C:\other' /f >/dev/null
	# Not found by name before.  (Once a PATH ends in a ;, as Windows
	# Installer leaves it, Wine's cmd gives 0 for any unknown name.)
	printf "$MS" >a.dat
	rc=0
	"${runner[@]}" cmd /c tolynx a.dat >out 2>&1 || rc=$?
	[ "$rc" -ne 0 ] && bytes a.dat "$MS" || { echo "tolynx ran before the install, status $rc"; return 1; }
	# Per user, then for all users: msiexec's words, the PATH they change
	# and the folder.
	for all in '' 1; do
		words=() env=$userenv dir=$userdir how="per user"
		[ -z "$all" ] || words=(ALLUSERS=1) env=$sysenv dir=$alldir how="for all users"
		machine >before
		was=$(pathof "$env")
		for i in 1 2; do
			msi /i "$m" "${words[@]}"
			[ "$rc" -eq 0 ] || { echo "install $i, $how: status $rc"; return 1; }
			# Appended once, after the entries that were there, in their
			# order, however often it is installed.
			[ "$(pathof "$env")" = "$was;$dir" ] || { echo "install $i, $how: PATH $(pathof "$env")"; return 1; }
		done
		f=${dir#C:\\}
		cmp "$TOLYNX" "$WINEPREFIX/drive_c/${f//\\//}tolynx.exe"
		[ -f "$sendto/Switch to Lynx ruleset (tolynx).lnk" ]
		apps | diff - <(printf 'DisplayName tolynx\nDisplayVersion %s\nPublisher tolynx\n' "$TOLYNX_VERSION")
		# A new console finds it by name.
		printf "$MS" >a.dat
		"${runner[@]}" cmd /c tolynx a.dat >out 2>err || { echo "$how: tolynx by name:"; cat out err; return 1; }
		same out $'a.dat was successfully altered\n'
		bytes a.dat "$LYNX"
		msi /x "$m" "${words[@]}"
		[ "$rc" -eq 0 ] || { echo "uninstall, $how: status $rc"; return 1; }
		machine | diff before - || { echo "left by the uninstall, $how"; return 1; }
	done
	[ -f "$sendto/mine.txt" ]

	# The folder already in the user's PATH, put there by hand, is the
	# user's entry: an install does not double it, and neither a second
	# install nor the uninstall takes it out.
	mine="C:\\mine;$userdir;C:\\other"
	reg add "$userenv" /v PATH /t REG_EXPAND_SZ /d "$mine" /f >/dev/null
	machine >before
	for step in /i /i /x; do
		msi "$step" "$m"
		[ "$rc" -eq 0 ] && [ "$(pathof "$userenv")" = "$mine" ] ||
			{ echo "the user's own entry, msiexec $step: status $rc, PATH $(pathof "$userenv")"; return 1; }
	done
	machine | diff before -
}

@test "a newer version's installer replaces an older one in place, and an older one refuses to go over a newer one" {
	ownprefix
	# An installer of an older version, built as the release builds one.
	SOURCE_DATE_EPOCH=1700000000 bash "$MSISH" 0.9.0 "$(dirname "$TOLYNX")" old.msi
	machine >before
	msi /i 'T:\old.msi'
	[ "$rc" -eq 0 ]
	apps | diff - <(printf 'DisplayName tolynx\nDisplayVersion 0.9.0\nPublisher tolynx\n')
	msi /i "$(winpath "$MSI")"
	[ "$rc" -eq 0 ]
	# One entry, the new version's, and the folder on PATH once.
	apps | diff - <(printf 'DisplayName tolynx\nDisplayVersion %s\nPublisher tolynx\n' "$TOLYNX_VERSION")
	[ "$(pathof "$userenv" | tr ';' '\n' | grep -cxF "$userdir")" -eq 1 ]
	machine >installed
	msi /i 'T:\old.msi'
	[ "$rc" -eq $((1603 % 256)) ] || { echo "a downgrade: status $rc"; return 1; }
	machine | diff installed -
	msi /x "$(winpath "$MSI")"
	[ "$rc" -eq 0 ]
	machine | diff before -
}

@test "sent to from Explorer, the installed tolynx switches every file in one window that waits for a key" {
	[ -n "${DISPLAY:-}" ] || skip "no X display: Wine opens a console window only on one"
	ownprefix
	msi /i "$(winpath "$MSI")"
	[ "$rc" -eq 0 ]
	printf "$MS" >a.dat
	printf "$MS" >'b c.dat'
	helper start sendto 'T:\b c.dat' "$(winpath "$sendto/Switch to Lynx ruleset (tolynx).lnk")" \
		'T:\a.dat' 'T:\b c.dat'
	diff shown - <<'EOF'
T:\a.dat was successfully altered
T:\b c.dat was successfully altered
Press any key to close this window . . .
waited
status 0
EOF
	bytes a.dat "$LYNX"
	bytes 'b c.dat' "$LYNX"
}
