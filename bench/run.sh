#!/usr/bin/env bash
# bench/run.sh [BUILD_DIR [WINDOWS_BUILD_DIR]]: measures tolynx against the
# baseline on 10,000 small MS files, and on one 1 GiB file; then 100,000
# files one run at a time against a run on every core; given a Windows
# build (with its tests built), also its 10,000 lines to a console against
# into a file, under Wine.  Needs strace, and script and Wine for Windows.
# Each figure is printed beside its target; a missed target is a figure
# too, and only a benchmark that cannot run fails.
set -euo pipefail

build=$(cd "${1:-build-default}" && pwd)
winbuild=${2:+$(cd "$2" && pwd)}
tolynx=$build/tolynx
base=$build/bench/baseline
files=10000
rounds=${ROUNDS:-21}

# The targets, each with the figure it bounds.
max_calls=6     # system calls per file
max_ratio=1.2   # median paired time against the baseline
want_read=4     # bytes read from a 1 GiB file
max_console=4   # Windows: median paired time, console against file

work=$(mktemp -d "${TMPDIR:-/tmp}/tolynx-bench.XXXXXX")
wine=/usr/lib/wine/wine64
# Whatever happens, nothing is left running: the Windows helper ends at
# the file release, Wine's server with it.
cleanup()
{
	if [ -n "$winbuild" ]; then
		touch "$work/release"
		WINEPREFIX=$winbuild/tests/wineprefix "${wine%/*}/wineserver" -k 2>/dev/null || true
	fi
	rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

for ((i = 0; i < files; i++)); do
	printf '\254\252\002\000%060d' "$i" >"f$i.dat"
done
names=(f*.dat)

reset() { "$base" 0 "${names[@]}"; }
# elapsed CMD...: microseconds that CMD takes, its output discarded.
elapsed()
{
	local t0=${EPOCHREALTIME/./}
	"$@" >/dev/null
	echo $((${EPOCHREALTIME/./} - t0))
}
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# perfile COUNT: COUNT over the files, to two places.
perfile() { awk -v c="$1" -v n="$files" 'BEGIN { printf "%.2f", c / n }'; }
# ratio A B: A over B, to four places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f\n", a / b }'; }
# within FIGURE OP TARGET: "" when FIGURE OP TARGET holds, else a note.
within() { awk -v f="$1" -v t="$3" "BEGIN { exit !(f $2 t) }" || echo "  MISSED"; }

# System calls per file, over the whole run.
reset
strace -c -U calls,name -f -o syscalls.tolynx "$tolynx" "${names[@]}" >/dev/null
calls=$(awk '$NF == "total" { print $1 }' syscalls.tolynx)
reset
strace -c -U calls,name -f -o syscalls.baseline "$base" 1 "${names[@]}"
bcalls=$(awk '$NF == "total" { print $1 }' syscalls.baseline)

# Paired runs, the order alternating, so that drift hits both alike.
: >times.tolynx
: >times.baseline
: >ratios.paired
for ((r = 0; r < rounds; r++)); do
	if ((r % 2 == 0)); then
		reset; t=$(elapsed "$tolynx" "${names[@]}")
		reset; b=$(elapsed "$base" 1 "${names[@]}")
	else
		reset; b=$(elapsed "$base" 1 "${names[@]}")
		reset; t=$(elapsed "$tolynx" "${names[@]}")
	fi
	echo "$t" >>times.tolynx
	echo "$b" >>times.baseline
	ratio "$t" "$b" >>ratios.paired
done
rm -f f*.dat

# One 1 GiB file (sparse) against a 4-byte one: what is asked of the system,
# and whether the time follows the size.
printf '\254\252\002\000' >small.dat
cp small.dat big.dat
truncate -s 1G big.dat
strace -P big.dat -o trace.big "$tolynx" big.dat >/dev/null 2>&1
# Bytes asked of the system for the file, over every kind of read.
asked=$(awk -F', ' '/^(read|pread64|readv|preadv2?)\(/ { sub(/\).*/, "", $NF); n += $NF } END { print n + 0 }' trace.big)
seq=$(awk -F'(' '/^[a-z]/ { printf "%s%s", sep, $1; sep = " " }' trace.big)
: >times.small
: >times.big
for ((r = 0; r < 51; r++)); do
	printf '\000' | dd of=small.dat bs=1 seek=3 conv=notrunc status=none
	printf '\000' | dd of=big.dat bs=1 seek=3 conv=notrunc status=none
	elapsed "$tolynx" small.dat >>times.small
	elapsed "$tolynx" big.dat >>times.big
done

# Scale: 100,000 files, more than one command line holds, in runs of 1000
# names, one at a time against one on every core (xargs -P), in paired
# runs.  A figure of what the machine's cores give, not a target.
sfiles=${SFILES:-100000}
srounds=${SROUNDS:-5}
cores=$(nproc)
mkdir scale
for ((i = 0; i < sfiles; i++)); do
	printf '\254\252\002\000' >"scale/s$i.dat"
done
snames=(scale/s*.dat)
sreset() { printf '%s\0' "${snames[@]}" | xargs -0 "$base" 0; }
# runs N: the files in runs of 1000 names, N at a time.
runs() { printf '%s\0' "${snames[@]}" | xargs -0 -r -P "$1" -n 1000 "$tolynx"; }
: >times.onerun
: >times.wide
for ((r = 0; r < srounds; r++)); do
	sreset; elapsed runs 1 >>times.onerun
	sreset; elapsed runs "$cores" >>times.wide
done
rm -rf scale

# The Windows build's lines to Wine's console on a terminal, against the
# same lines into a file, in paired runs: each run takes its own start-up,
# which a program kept running makes short and alike.
wrounds=${WROUNDS:-5}
if [ -n "$winbuild" ]; then
	exe=$winbuild/tolynx.exe
	export WINEPREFIX=$winbuild/tests/wineprefix WINEDEBUG=-all
	unset DISPLAY
	"$wine" wineboot --init </dev/null >/dev/null 2>&1
	"$wine" "$winbuild/tests/winhelp.exe" idle "Z:${work//\//\\}\\release" </dev/null >/dev/null 2>&1 &
	for ((i = 0; i < files; i++)); do
		printf '\254\252\002\000' >"w$i.dat"
	done
	wnames=(w*.dat)
	wreset() { "$base" 0 "${wnames[@]}"; }
	: >times.console
	: >times.file
	: >ratios.console
	for ((r = 0; r < wrounds; r++)); do
		wreset
		t0=${EPOCHREALTIME/./}
		script -qec "stty cols 200; $wine $exe 'w*.dat'" /dev/null </dev/null >shown.txt
		c=$((${EPOCHREALTIME/./} - t0))
		wreset
		t0=${EPOCHREALTIME/./}
		"$wine" "$exe" 'w*.dat' >lines.txt
		f=$((${EPOCHREALTIME/./} - t0))
		echo "$c" >>times.console
		echo "$f" >>times.file
		ratio "$c" "$f" >>ratios.console
	done
	for f in lines.txt shown.txt; do
		n=$(grep -c 'was successfully altered' "$f")
		[ "$n" -eq "$files" ] || { echo "the Windows build showed $n lines in $f" >&2; exit 1; }
	done
	rm -f w*.dat
fi

pc=$(perfile "$calls")
mr=$(median ratios.paired)
cat <<REPORT
tolynx benchmark: $files files of 64 bytes, $rounds paired rounds
  system calls per file   tolynx $pc  baseline $(perfile "$bcalls")  (target: tolynx <= $max_calls)$(within "$pc" '<=' "$max_calls")
  median time             tolynx $(median times.tolynx) us  baseline $(median times.baseline) us
  median paired ratio     $mr  (target: <= $max_ratio)$(within "$mr" '<=' "$max_ratio")
  1 GiB file              bytes read: $asked (target: $want_read)$(within "$asked" '==' "$want_read"); calls: $seq
  median time, 1 GiB      $(median times.big) us  against $(median times.small) us for a 4-byte file
Scale: $sfiles files in runs of 1000, $srounds paired rounds, $cores cores
  median time             one run at a time $(median times.onerun) us  $cores at a time $(median times.wide) us
  speedup                 $(ratio "$(median times.onerun)" "$(median times.wide)")  (a figure, not a target)
REPORT
if [ -n "$winbuild" ]; then
	wr=$(median ratios.console)
	cat <<REPORT
Windows build under Wine: $files lines, $wrounds paired rounds
  median time             console $(median times.console) us  file $(median times.file) us
  median console/file     $wr  (target: <= $max_console)$(within "$wr" '<=' "$max_console")
REPORT
fi
