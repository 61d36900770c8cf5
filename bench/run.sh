#!/usr/bin/env bash
# bench/run.sh [BUILD_DIR [WINDOWS_BUILD_DIR]]: measures tolynx against the
# baseline, the least a run can do per file (bench/baseline.cpp), on every
# path a run takes: 10,000 MS files; a rerun over them, each refused; files
# of every verdict in turn, missing ones among them; names that do not
# exist; 1,000 MS files with stdout on a terminal.  Then one 1 GiB file;
# 100,000 files one run at a time against a run on every core; and given a
# Windows build (with its tests built), its 10,000 lines to a console
# against into a file, under Wine.  Needs strace and script, and Wine for
# Windows.  Each figure is printed beside its target; a missed target is a
# figure too, and only a benchmark that cannot run fails.
set -euo pipefail

build=$(cd "${1:-build-default}" && pwd)
tools=$(cd "$(dirname "$0")/../tools" && pwd)
winenv=$(cd "$(dirname "$0")/../tests" && pwd)/wine.env
winbuild=${2:+$(cd "$2" && pwd)}
tolynx=$build/tolynx
base=$build/bench/baseline
files=10000
rounds=${ROUNDS:-21}

# The targets, each with the figure it bounds.
max_extra=0.02  # system calls per file beyond the baseline's and each MS file's seek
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

# elapsed CMD...: microseconds that CMD takes, its stdout and stderr
# into files, as a run's report goes, whatever its status.
elapsed()
{
	local t0=${EPOCHREALTIME/./}
	"$@" >out.txt 2>err.txt || true
	echo $((${EPOCHREALTIME/./} - t0))
}
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# ratio A B: A over B, to four places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f\n", a / b }'; }
# within FIGURE OP TARGET: "" when FIGURE OP TARGET holds, else a note.
within() { awk -v f="$1" -v t="$3" "BEGIN { exit !(f $2 t) }" || echo "  MISSED"; }
# calls PROG ARG...: system calls per file of a run of PROG over the
# names in the array names, its output into files.
calls()
{
	"$@" "${names[@]}" >/dev/null 2>&1 || true # warm
	reset
	strace -c -U calls,name -f -o syscalls "$@" "${names[@]}" >out.txt 2>err.txt || true
	awk -v n="${#names[@]}" '$NF == "total" { printf "%.2f", $1 / n }' syscalls
}

# The files: MS ones, the same already switched, one of every kind in turn.
for ((i = 0; i < files; i++)); do
	printf '\254\252\002\000%060d' "$i" >"m$i.dat"
done
for ((i = 0; i < files; i += 5)); do
	printf '\254\252\002\000' >"x$i.dat"
	printf '\254\252\002\001' >"x$((i + 1)).dat"
	printf '\254\252\002\007' >"x$((i + 2)).dat"
	printf 'junk' >"x$((i + 3)).dat"
	# x$((i + 4)).dat does not exist.
done
ms=()
mixed=()
missing=()
for ((i = 0; i < files; i++)); do
	ms+=("m$i.dat")
	mixed+=("x$i.dat")
	missing+=("no$i.dat")
done
xms=(x*[05].dat)

# measure NAME MSFILES: calls per file and paired times of a run over the
# names in the array names, against the baseline's, the MS files among
# them put back after each run; prints a line of the report.
measure()
{
	local what=$1 share=$2 tc bc t b r
	tc=$(calls "$tolynx")
	bc=$(calls "$base")
	: >ratios
	for ((r = 0; r < rounds; r++)); do
		if ((r % 2 == 0)); then
			reset; t=$(elapsed "$tolynx" "${names[@]}")
			reset; b=$(elapsed "$base" "${names[@]}")
		else
			reset; b=$(elapsed "$base" "${names[@]}")
			reset; t=$(elapsed "$tolynx" "${names[@]}")
		fi
		ratio "$t" "$b" >>ratios
	done
	local most mr
	most=$(awk -v b="$bc" -v s="$share" -v e="$max_extra" 'BEGIN { printf "%.2f", b + s + e }')
	mr=$(median ratios)
	printf '  %-34s %6s %8s   <= %-5s%-8s %8s  (<= %s)%s\n' "$what" "$tc" "$bc" "$most" \
		"$(within "$tc" '<=' "$most")" "$mr" "$max_ratio" "$(within "$mr" '<=' "$max_ratio")"
}

report=$work/report
{
	echo "tolynx benchmark: $files files a run, $rounds paired rounds against the baseline"
	printf '  %-34s %6s %8s   %-13s %8s\n' "run" "calls" "baseline" "calls target" "time/baseline"
} >"$report"
# Each run's calls are measured into a file, stdout and stderr apart.
names=("${ms[@]}")
reset() { "$base" -s 0 "${ms[@]}"; }
measure "MS files" 1 >>"$report"
names=("${ms[@]}")
reset() { :; }
"$tolynx" "${ms[@]}" >/dev/null 2>&1 || true
measure "a rerun, every file refused" 0 >>"$report"
names=("${mixed[@]}")
reset() { "$base" -s 0 "${xms[@]}"; }
measure "MS, Lynx, other, junk, missing" 0.2 >>"$report"
names=("${missing[@]}")
reset() { :; }
measure "names that do not exist" 0 >>"$report"

# On a terminal: the calls per file of 1,000 MS files, the line of each
# written at once.
tty=("${ms[@]:0:1000}")
ttycalls()
{
	"$base" -s 0 "${tty[@]}"
	script -qec "$(printf '%q ' strace -c -U calls,name -f -o syscalls "$@" "${tty[@]}")" /dev/null </dev/null >/dev/null
	awk -v n="${#tty[@]}" '$NF == "total" { printf "%.2f", $1 / n }' syscalls
}
tc=$(ttycalls "$tolynx")
bc=$(ttycalls "$base")
most=$(awk -v b="$bc" -v e="$max_extra" 'BEGIN { printf "%.2f", b + 1 + e }')
printf '  %-34s %6s %8s   <= %-5s%s\n' "1,000 MS files, stdout a terminal" "$tc" "$bc" "$most" \
	"$(within "$tc" '<=' "$most")" >>"$report"
rm -f m*.dat x*.dat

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
	"$base" -s 0 small.dat big.dat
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
sreset() { printf '%s\0' "${snames[@]}" | xargs -0 "$base" -s 0; }
# runs N: the files in runs of 1000 names, N at a time.
runs() { printf '%s\0' "${snames[@]}" | xargs -0 -r -P "$1" -n 1000 "$tolynx"; }
: >times.onerun
: >times.wide
for ((r = 0; r < srounds; r++)); do
	sreset; elapsed runs 1 >>times.onerun
	sreset; elapsed runs "$cores" >>times.wide
done
rm -rf scale

# The manual's listing of the files a run would switch, against the run
# itself by the manual's xargs recipe, as written, over 20,000 files of
# every kind, some names with blanks, in paired runs.
mkdir -p recipes/data/m recipes/data/j bin
printf '#!/bin/sh\nexec %q "$@"\n' "$tolynx" >bin/tolynx
chmod +x bin/tolynx
for ((i = 0; i < 20000; i++)); do
	case $((i % 5)) in
	0 | 1) printf '\254\252\002\000' >"recipes/data/m/level $i.dat" ;;
	2) printf '\254\252\002\001' >"recipes/data/j/lynx-$i.dat" ;;
	3) printf 'junk' >"recipes/data/j/notes-$i.dat" ;;
	4) printf '\254\252\002' >"recipes/data/j/short-$i.dat" ;;
	esac
done
sh "$tools/recipe.sh" list >recipes/list.sh
sh "$tools/recipe.sh" xargs >recipes/xargs.sh
mnames=(recipes/data/m/*.dat)
"$base" -s 0 "${mnames[@]}"
listed=$(cd recipes && sh list.sh | wc -l)
: >ratios.list
for ((r = 0; r < 5; r++)); do
	"$base" -s 0 "${mnames[@]}"
	l=$(cd recipes && PATH=$work/bin:$PATH elapsed sh list.sh)
	t=$(cd recipes && PATH=$work/bin:$PATH elapsed sh xargs.sh)
	echo "$l" >>times.listing
	echo "$t" >>times.xargs
	ratio "$l" "$t" >>ratios.list
done
rm -rf recipes

# The Windows build's lines to Wine's console on a terminal, against the
# same lines into a file, in paired runs: each run takes its own start-up,
# which a program kept running makes short and alike.
wrounds=${WROUNDS:-5}
if [ -n "$winbuild" ]; then
	exe=$winbuild/tolynx.exe
	export WINEPREFIX=$winbuild/tests/wineprefix
	set -a
	# shellcheck source=tests/wine.env
	. "$winenv"
	set +a
	unset DISPLAY
	"$wine" wineboot --init </dev/null >/dev/null 2>&1
	"$wine" "$winbuild/tests/winhelp.exe" idle "Z:${work//\//\\}\\release" </dev/null >/dev/null 2>&1 &
	for ((i = 0; i < files; i++)); do
		printf '\254\252\002\000' >"w$i.dat"
	done
	wnames=(w*.dat)
	: >times.console
	: >times.file
	: >ratios.console
	for ((r = 0; r < wrounds; r++)); do
		"$base" -s 0 "${wnames[@]}"
		t0=${EPOCHREALTIME/./}
		script -qec "stty cols 200; $wine $exe 'w*.dat'" /dev/null </dev/null >shown.txt
		c=$((${EPOCHREALTIME/./} - t0))
		"$base" -s 0 "${wnames[@]}"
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

cat "$report"
cat <<REPORT
  1 GiB file              bytes read: $asked (target: $want_read)$(within "$asked" '==' "$want_read"); calls: $seq
  median time, 1 GiB      $(median times.big) us  against $(median times.small) us for a 4-byte file
Recipes: 20,000 files, 8,000 of them MS, 5 paired rounds
  the listing             $listed names in $(median times.listing) us, the run $(median times.xargs) us
  listing/run             $(median ratios.list)  (a figure, not a target)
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
