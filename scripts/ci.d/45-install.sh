#!/usr/bin/env bash
# The install rules: the GCC build of the unit-test step (built here when it is not there
# yet) installed into a temporary prefix; the installed programs run from there, and the
# desktop entry, icon and manual pages are where a desktop and man look for them. The stock
# exes and page quorrel-make builds on are installed under share/quorrel only as far as dist/
# has them; 77-install-stock.sh, after the stages that build them, checks them installed and
# found there by the installed quorrel-make.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/skip.sh
. scripts/lib/version.sh
. scripts/lib/install.sh

install_into_prefix
version=$quorrel_version
for file in bin/quorrel-render bin/quorrel-capture bin/quorrel-intro bin/quorrel-make \
  share/applications/quorrel-intro.desktop share/mime/packages/quorrel-pack.xml share/xscreensaver/config/quorrel-intro.xml share/icons/hicolor/256x256/apps/quorrel-intro.png \
  share/man/man1/quorrel-render.1 share/man/man1/quorrel-capture.1 share/man/man1/quorrel-intro.1 \
  share/man/man1/quorrel-make.1; do
  expect_file "$file"
done

# From a folder outside the tree, with nothing but the prefix on the path.
cd "$prefix"
got=$(in_prefix quorrel-render --version)
[ "$got" = "quorrel-render $version" ] || install_fail "quorrel-render --version said '$got'"
in_prefix quorrel-capture --help | grep -q '^usage: quorrel-capture' ||
  install_fail "the installed quorrel-capture --help shows no usage"
# The stock files come from dist/ as they were when the install ran.
check_stock_files
if command -v man >/dev/null; then
  for page in share/man/man1/*.1; do
    man -l "$page" 2>/dev/null | grep -q "$(basename "$page" .1) -" || install_fail "$page does not render"
  done
else
  skip "no man here (man-db): the manual pages were not rendered"
fi
[ "$install_status" -eq 0 ] && echo "install: quorrel-render $version and quorrel-capture run from the installed prefix"
exit "$install_status"
