#!/usr/bin/env bash
# Makes the release archives in dist/release, each reproducible from the commit:
#   QuorrelCracktro-VERSION-windows.zip      both Windows exes, their README, the licence, and
#                                            quorrel-make.exe (32-bit, runs on every Windows)
#                                            beside them with web/QuorrelCracktro.html, when
#                                            the page has been built
#   quorrel-VERSION-linux-ARCH.tar.gz        the installed tree (bin/, share/, the stock exes
#                                            and page under share/quorrel)
#   QuorrelCracktro-VERSION.html             the web page, when it has been built
#   quorrel_VERSION-REVISION_ARCH.deb        the installed tree under /usr as a Debian package
#                                            (scripts/lib/deb.sh), dated by its changelog
# and SHA256SUMS listing them. Usage: scripts/package.sh [--jobs N]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
if [ "${1:-}" = "--jobs" ]; then jobs="${2:?--jobs needs a number}"; fi
scripts/install-deps.sh package
. scripts/lib/version.sh
. scripts/lib/deb.sh

version=$quorrel_version
# Every file in the archives carries the commit's time, not the time of packaging.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}"
out=dist/release
rm -rf "$out"
mkdir -p "$out"

echo "package: Windows exes and quorrel-make.exe"
scripts/build-windows.sh --jobs "$jobs" >/dev/null
# The 32-bit tool: the stock exes it builds on run on every Windows, and so does it.
cmake --build build/mingw-i686 -j "$jobs" --target quorrel-make >/dev/null
staging=$(mktemp -d /tmp/quorrel-package.XXXXXX)
trap 'rm -rf "$staging"' EXIT
windows="$staging/QuorrelCracktro-$version"
mkdir -p "$windows"
cp dist/QuorrelCracktro-x86.exe dist/QuorrelCracktro-x64.exe dist/README.txt "$windows/"
cp build/mingw-i686/tools/make/quorrel-make.exe "$windows/"
if [ -f dist/web/QuorrelCracktro.html ]; then
  mkdir -p "$windows/web"
  cp dist/web/QuorrelCracktro.html "$windows/web/"
else
  echo "package: no dist/web/QuorrelCracktro.html (scripts/build-web.sh): the zip's quorrel-make.exe makes no pages"
fi
sed 's/$/\r/' LICENSE >"$windows/LICENSE.txt"
# Fixed names, order, times and modes, so the same commit gives the same zip.
python3 - "$out/QuorrelCracktro-$version-windows.zip" "$staging" "QuorrelCracktro-$version" "$SOURCE_DATE_EPOCH" <<'PY'
import os, sys, time, zipfile
target, root, folder, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
stamp = time.gmtime(max(epoch, 315532800))[:6]  # zip times start in 1980
names = []
for path, folders, files in os.walk(os.path.join(root, folder)):
    inside = os.path.relpath(path, root).replace(os.sep, "/")
    names += [f"{inside}/{name}" for name in files]
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for name in sorted(names):
        entry = zipfile.ZipInfo(name, stamp)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.external_attr = 0o644 << 16
        with open(os.path.join(root, name), "rb") as f:
            archive.writestr(entry, f.read(), compresslevel=9)
PY

echo "package: Linux tree"
arch=$(uname -m)
build=build/package
# Built with Debian's hardening flags, for the tarball as for the package.
configure_deb_build
cmake --build "$build" -j "$jobs" >/dev/null
tree="$staging/quorrel-$version-linux-$arch"
DESTDIR="$tree" cmake --install "$build" --prefix / >/dev/null
cp LICENSE README.md CHANGELOG.md "$tree/"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  -C "$staging" -cf - "quorrel-$version-linux-$arch" | gzip -9n >"$out/quorrel-$version-linux-$arch.tar.gz"

echo "package: Debian package"
make_deb "$build" "$out"

if [ -f dist/web/QuorrelCracktro.html ]; then
  echo "package: web page"
  cp dist/web/QuorrelCracktro.html "$out/QuorrelCracktro-$version.html"
fi

(cd "$out" && sha256sum -- * >SHA256SUMS)
echo "package: dist/release"
(cd "$out" && ls -l | sed 1d | awk '{ printf "   %10d  %s\n", $5, $9 }')
