#!/usr/bin/env bash
# The stock exes and page quorrel-make builds on, installed: runs after the stages that build
# them into dist/ (50-windows, 70-web, 75-make), whose builds the scripts that make them only
# bring up to date (run alone, this stage builds them). The GCC build is installed into a
# temporary prefix; both exes and the page must be under share/quorrel, and the installed
# quorrel-make, given no --stock, must find them there by itself: its exe starts with the
# installed stock exe (a pack behind it), and its page is the installed page carrying a pack,
# titled as asked.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/install.sh

echo "-- the stock exes and page (dist/)"
scripts/build-windows.sh --jobs "$(nproc)" >/dev/null
scripts/build-web.sh >/dev/null
echo "-- installing the GCC build"
install_into_prefix

cd "$prefix"
check_stock_files
# Found beside the installed tool, with no --stock: the stock exe and a pack behind it.
stock_exe=share/quorrel/QuorrelCracktro-x86.exe
in_prefix quorrel-make --title Installed --out "$prefix/installed.exe" 2>/dev/null ||
  install_fail "the installed quorrel-make did not find its stock exe"
cmp -s -n "$(stat -c %s "$stock_exe")" "$prefix/installed.exe" "$stock_exe" ||
  install_fail "the installed quorrel-make's exe does not start with the installed stock exe"
[ "$(stat -c %s "$prefix/installed.exe")" -gt "$(stat -c %s "$stock_exe")" ] ||
  install_fail "the installed quorrel-make's exe carries no pack behind the stock exe"
# The page: the installed one with the pack in its one pack element and the title asked for.
in_prefix quorrel-make --title Installed --out "$prefix/installed.html" 2>/dev/null ||
  install_fail "the installed quorrel-make did not find its stock page"
pack_element='<script type="application/octet-stream" id="quorrel-pack">'
grep -q "<title>Installed</title>" "$prefix/installed.html" && grep -q "${pack_element}[^<]" "$prefix/installed.html" ||
  install_fail "the installed quorrel-make's page is not titled Installed or carries no pack"
[ "$install_status" -eq 0 ] && echo "install: the stock exes and page are installed, and the installed quorrel-make finds them"
exit "$install_status"
