#!/usr/bin/env bash
# tools/release.sh: builds every release artifact into dist/, with a
# SHA256SUMS that `sha256sum -c` accepts.  Everything is built from the
# files of HEAD, exported with the commit's time, so that the same commit
# and SOURCE_DATE_EPOCH (by default the commit's time) give the same bytes
# whatever the folder, the user, the clock, the umask, the time zone, the
# locale, the order in which a folder lists its files and the number of
# CPUs of the machine that builds them.  With --packages, it names the
# Debian packages it needs instead.
set -euo pipefail
# No grep -q on a pipe: under pipefail the writer's SIGPIPE would fail it.
cd "$(dirname "$0")/.."

# Every program the release needs, each with the Debian package that
# brings it, checked before anything is built: a release must not differ
# with what happened to be installed.
need=(
	cmake:cmake ninja:ninja-build g++:g++ readelf:binutils gzip:gzip tar:tar git:git
	file:file dpkg-shlibdeps:dpkg-dev rpmbuild:rpm mandoc:mandoc zip:zip
	aarch64-linux-gnu-g++:g++-aarch64-linux-gnu arm-linux-gnueabihf-g++:g++-arm-linux-gnueabihf
	qemu-aarch64:qemu-user qemu-arm:qemu-user
	x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix
	x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64
	wixl:wixl msibuild:msitools faketime:faketime
)
if [ "${1:-}" = --packages ]; then
	printf '%s\n' "${need[@]#*:}" libc6:arm64 libc6:armhf | sort -u
	exit 0
fi

# The release is HEAD: changes to tracked files would not be in it.
changed=$(git diff --name-only HEAD --)
if [ -n "$changed" ]; then
	echo "release.sh: tracked files differ from HEAD; commit or stash them: ${changed//$'\n'/ }" >&2
	exit 1
fi

missing=()
pkgs=()
# The ARM packages' dependencies are read from the ARM libc6, installed
# beside the machine's own.
for p in libc6:arm64 libc6:armhf; do
	dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep 'ok installed' >/dev/null || {
		missing+=("$p")
		pkgs+=("$p")
	}
done
for n in "${need[@]}"; do
	p=$(command -v "${n%%:*}") || true
	if [ ! -x "$p" ] || [ ! -f "$p" ]; then
		missing+=("${n%%:*}")
		[[ " ${pkgs[*]} " == *" ${n#*:} "* ]] || pkgs+=("${n#*:}")
	fi
done
if ((${#missing[@]})); then
	echo "release.sh: missing ${missing[*]}; install the Debian packages: ${pkgs[*]}" \
		"(the :arm64 and :armhf ones after dpkg --add-architecture arm64" \
		"and dpkg --add-architecture armhf)" >&2
	exit 1
fi

# The machine's settings that would reach the artifacts: the permissions
# of the packages' folders, the zip's times, the tools' words.
umask 022
export TZ=UTC LC_ALL=C
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
ver=$(sed -n 's/^project(tolynx VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$PWD/build-release
out=$PWD/dist
rm -rf "$out" "$work"
mkdir -p "$out" "$work"

# The source: the commit's tracked files under one top folder, which the
# rest is built from.
git archive --format=tar --prefix="tolynx-$ver/" HEAD >"$work/src.tar"
gzip -9n <"$work/src.tar" >"$out/tolynx-$ver.tar.gz"
tar -C "$work" -xf "$work/src.tar"
src=$work/tolynx-$ver

# build DIR ARG...: a release build of the tool alone.
build()
{
	local dir=$work/$1
	shift
	cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@" >/dev/null
	cmake --build "$dir" >/dev/null
}

# The packages, a .deb for each architecture and an .rpm for the 64-bit
# ones.  dpkg-shlibdeps finds a .deb's library dependencies in the libc6
# of its architecture, a foreign one for ARM; they must have been found.
for arch in amd64 arm64 armhf; do
	case $arch in
	amd64) tc=() rpmarch=x86_64 ;;
	arm64) tc=(--toolchain "$src/cmake/linux-aarch64.cmake") rpmarch=aarch64 ;;
	armhf) tc=(--toolchain "$src/cmake/linux-armhf.cmake") rpmarch= ;;
	esac
	build "pkg-$arch" "${tc[@]}"
	(cd "$work/pkg-$arch" && DEB_HOST_ARCH=$arch cpack -G DEB >/dev/null)
	cp "$work/pkg-$arch/tolynx_${ver}_$arch.deb" "$out/"
	if ! dpkg-deb -f "$out/tolynx_${ver}_$arch.deb" Depends | grep libc6 >/dev/null; then
		echo "release.sh: the $arch .deb has no library dependencies" >&2
		exit 1
	fi
	if [ -n "$rpmarch" ]; then
		# rpmbuild keeps a database in the home folder: the build's own.
		(cd "$work/pkg-$arch" && HOME=$work cpack -G RPM >/dev/null)
		cp "$work/pkg-$arch/tolynx-${ver}-1.$rpmarch.rpm" "$out/"
	fi
done

# Static Linux binaries.  Each is shown static by its program headers,
# which name no interpreter, and is then run on a sample: the x86-64 one
# here, the ARM ones under qemu with no sysroot, where a dynamic one could
# not even start.
for arch in x86_64 aarch64 armhf; do
	case $arch in
	x86_64) tc=() run=() ;;
	aarch64) tc=(--toolchain "$src/cmake/linux-aarch64.cmake") run=(qemu-aarch64) ;;
	armhf) tc=(--toolchain "$src/cmake/linux-armhf.cmake") run=(qemu-arm) ;;
	esac
	build "static-$arch" "${tc[@]}" -DTOLYNX_STATIC=ON
	bin=$work/static-$arch/tolynx
	if readelf -lW "$bin" | grep INTERP >/dev/null; then
		echo "$bin: not static" >&2
		exit 1
	fi
	printf '\254\252\002\000sample' >"$work/sample.dat"
	"${run[@]}" "$bin" "$work/sample.dat" >/dev/null
	cmp <(printf '\254\252\002\001sample') "$work/sample.dat"

	name=tolynx-$ver-linux-$arch
	cmake --install "$work/static-$arch" --prefix "$work/stage-$arch" --strip >/dev/null
	mkdir "$work/$name"
	cp "$work/stage-$arch/bin/tolynx" "$src/docs/tolynx.1" "$src/README.md" "$src/LICENSE" "$work/$name/"
	tar -C "$work" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
		--numeric-owner --mode=go-w -cf - "$name" | gzip -9n >"$out/$name.tar.gz"
done

# The Windows zip, with the manual as a web page.  Its entries come in
# the order named here, with the release's time and no owner (-X).
build windows --toolchain "$src/cmake/mingw-w64-x86_64.cmake"
cmake --install "$work/windows" --prefix "$work/stage-windows" --strip >/dev/null
(
	cd "$work/stage-windows"
	files=(LICENSE README.md tolynx.exe tolynx.html)
	touch -d "@$SOURCE_DATE_EPOCH" -- "${files[@]}"
	zip -X -q -9 "$out/tolynx-$ver-windows-x86_64.zip" -- "${files[@]}"
)

# The Windows installer, holding the zip's tolynx.exe and manual.
bash "$src/tools/msi.sh" "$ver" "$work/stage-windows" "$out/tolynx-$ver-windows-x86_64.msi"

(cd "$out" && sha256sum -- *.deb *.rpm *.tar.gz *.zip *.msi >SHA256SUMS)
cat "$out/SHA256SUMS"
