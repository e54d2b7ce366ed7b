#!/usr/bin/env bash
# The install rules: the GCC build of the unit-test step (built here when it is not there
# yet) installed into a temporary prefix; the installed programs run from there, and the desktop entry, icon and manual
# pages are where a desktop and man look for them.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/skip.sh
. scripts/lib/version.sh

build=build/gcc
cmake --preset gcc >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
prefix=$(mktemp -d /tmp/quorrel-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

version=$quorrel_version
status=0
expect_file() {
  if [ -s "$prefix/$1" ]; then echo "   $1"; else echo "FAIL: $1 is not installed"; status=1; fi
}
for file in bin/quorrel-render bin/quorrel-capture bin/quorrel-intro \
  share/applications/quorrel-intro.desktop share/mime/packages/quorrel-pack.xml share/icons/hicolor/256x256/apps/quorrel-intro.png \
  share/man/man1/quorrel-render.1 share/man/man1/quorrel-capture.1 share/man/man1/quorrel-intro.1; do
  expect_file "$file"
done

# From a folder outside the tree, with nothing but the prefix on the path.
cd "$prefix"
got=$(env -i PATH="$prefix/bin:/usr/bin:/bin" quorrel-render --version)
[ "$got" = "quorrel-render $version" ] || { echo "FAIL: quorrel-render --version said '$got'"; status=1; }
env -i PATH="$prefix/bin:/usr/bin:/bin" quorrel-capture --help | grep -q '^usage: quorrel-capture' ||
  { echo "FAIL: the installed quorrel-capture --help shows no usage"; status=1; }
if command -v man >/dev/null; then
  for page in share/man/man1/*.1; do
    man -l "$page" 2>/dev/null | grep -q "$(basename "$page" .1) -" ||
      { echo "FAIL: $page does not render"; status=1; }
  done
else
  skip "no man here (man-db): the manual pages were not rendered"
fi
[ "$status" -eq 0 ] && echo "install: quorrel-render $version and quorrel-capture run from the installed prefix"
exit "$status"
