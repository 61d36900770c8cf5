#!/usr/bin/env bash
# bench/run.sh [BUILD_DIR [WINDOWS_BUILD_DIR]]: measures tolynx against the
# baseline on 10,000 small MS files, and on one 1 GiB file; given a Windows
# build (with its tests built), also its 10,000 lines to a console against
# into a file, under Wine.  Needs strace, and script and Wine for Windows.
set -euo pipefail

build=$(cd "${1:-build-default}" && pwd)
winbuild=${2:+$(cd "$2" && pwd)}
tolynx=$build/tolynx
base=$build/bench/baseline
files=10000
rounds=${ROUNDS:-21}

work=$(mktemp -d "${TMPDIR:-/tmp}/tolynx-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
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
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# System calls per file, over the whole run.
reset
strace -c -U calls,name -f -o calls "$tolynx" "${names[@]}" >/dev/null
calls=$(awk '$NF == "total" { print $1 }' calls)
reset
strace -c -U calls,name -f -o calls "$base" 1 "${names[@]}"
bcalls=$(awk '$NF == "total" { print $1 }' calls)

# Paired runs, the order alternating, so that drift hits both alike.
: >ratios
: >tt
: >tb
for ((r = 0; r < rounds; r++)); do
	if ((r % 2 == 0)); then
		reset; t=$(elapsed "$tolynx" "${names[@]}")
		reset; b=$(elapsed "$base" 1 "${names[@]}")
	else
		reset; b=$(elapsed "$base" 1 "${names[@]}")
		reset; t=$(elapsed "$tolynx" "${names[@]}")
	fi
	echo "$t" >>tt
	echo "$b" >>tb
	awk -v t="$t" -v b="$b" 'BEGIN { printf "%.4f\n", t / b }' >>ratios
done
rm -f f*.dat

# One 1 GiB file (sparse) against a 4-byte one: what is asked of the system,
# and whether the time follows the size.
printf '\254\252\002\000' >small.dat
cp small.dat big.dat
truncate -s 1G big.dat
strace -P big.dat -o trace "$tolynx" big.dat >/dev/null 2>&1
# Bytes asked of the system for the file, over every kind of read.
asked=$(awk -F', ' '/^(read|pread64|readv|preadv2?)\(/ { sub(/\).*/, "", $NF); n += $NF } END { print n + 0 }' trace)
seq=$(awk -F'(' '/^[a-z]/ { printf "%s%s", sep, $1; sep = " " }' trace)
: >ts
: >tg
for ((r = 0; r < 51; r++)); do
	printf '\000' | dd of=small.dat bs=1 seek=3 conv=notrunc status=none
	printf '\000' | dd of=big.dat bs=1 seek=3 conv=notrunc status=none
	elapsed "$tolynx" small.dat >>ts
	elapsed "$tolynx" big.dat >>tg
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
: >ts1
: >tsp
for ((r = 0; r < srounds; r++)); do
	sreset; elapsed runs 1 >>ts1
	sreset; elapsed runs "$cores" >>tsp
done
rm -rf scale

# The Windows build's lines to Wine's console on a terminal, against the
# same lines into a file, in paired runs: each run takes its own start-up,
# which a program kept running makes short and alike.
wrounds=${WROUNDS:-5}
if [ -n "$winbuild" ]; then
	wine=/usr/lib/wine/wine64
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
	: >wc
	: >wf
	: >wratios
	for ((r = 0; r < wrounds; r++)); do
		wreset
		t0=${EPOCHREALTIME/./}
		script -qec "stty cols 200; $wine $exe 'w*.dat'" /dev/null </dev/null >shown.txt
		c=$((${EPOCHREALTIME/./} - t0))
		wreset
		t0=${EPOCHREALTIME/./}
		"$wine" "$exe" 'w*.dat' >lines.txt
		f=$((${EPOCHREALTIME/./} - t0))
		echo "$c" >>wc
		echo "$f" >>wf
		awk -v c="$c" -v f="$f" 'BEGIN { printf "%.4f\n", c / f }' >>wratios
	done
	touch release
	for f in lines.txt shown.txt; do
		n=$(grep -c 'was successfully altered' "$f")
		[ "$n" -eq "$files" ] || { echo "the Windows build showed $n lines in $f" >&2; exit 1; }
	done
	rm -f w*.dat
fi

mt=$(median <tt)
mb=$(median <tb)
mr=$(median <ratios)
ms=$(median <ts)
mg=$(median <tg)
cat <<REPORT
tolynx benchmark: $files files of 64 bytes, $rounds paired rounds
  system calls per file   tolynx $(awk -v c="$calls" -v n=$files 'BEGIN { printf "%.2f", c / n }')  baseline $(awk -v c="$bcalls" -v n=$files 'BEGIN { printf "%.2f", c / n }')  (target: tolynx <= 6)
  median time             tolynx ${mt} us  baseline ${mb} us
  median paired ratio     $mr  (target: <= 1.2)
  1 GiB file              bytes read: $asked (target: 4); calls: $seq
  median time, 1 GiB      ${mg} us  against ${ms} us for a 4-byte file
Scale: $sfiles files, $srounds paired rounds, $cores cores
  median time             one run at a time $(median <ts1) us  $cores at a time $(median <tsp) us
  speedup                 $(awk -v a="$(median <ts1)" -v b="$(median <tsp)" 'BEGIN { printf "%.2f", a / b }')  (a figure, not a target; the kernel-floor ratio above is $mr)
REPORT
if [ -n "$winbuild" ]; then
	wr=$(median <wratios)
	cat <<REPORT
Windows build under Wine: $files lines, $wrounds paired rounds
  median time             console $(median <wc) us  file $(median <wf) us
  median console/file     $wr  (target: <= 4)
REPORT
fi
awk -v c="$calls" -v n=$files -v r="$mr" -v a="$asked" -v w="${wr:-0}" \
	'BEGIN { exit !(c / n <= 6 && r <= 1.2 && a == 4 && w <= 4) }' ||
	{ echo "a target was missed" >&2; exit 1; }
