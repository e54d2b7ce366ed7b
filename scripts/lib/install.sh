# shellcheck shell=bash
# The install rules' stages (45-install.sh, 77-install-stock.sh): the GCC build of the
# unit-test step (built here when it is not there yet) installed into a temporary prefix, and
# the checks on what lands there. Sourced by a stage from the repository root.

repo=$PWD
install_status=0

# install_into_prefix: builds build/gcc and installs it into a new temporary folder, $prefix,
# removed when the stage ends.
install_into_prefix() {
  cmake --preset gcc >/dev/null
  cmake --build build/gcc -j "$(nproc)" >/dev/null
  prefix=$(mktemp -d /tmp/quorrel-install.XXXXXX)
  trap 'rm -rf "$prefix"' EXIT
  cmake --install build/gcc --prefix "$prefix" >/dev/null
}

# install_fail REASON...: one FAIL line; the stage ends with status 1 once all is checked.
install_fail() { echo "FAIL: $*"; install_status=1; }

# expect_file PATH: the file is installed under the prefix, and not empty.
expect_file() {
  if [ -s "$prefix/$1" ]; then echo "   $1"; else install_fail "$1 is not installed"; fi
}

# The stock files quorrel-make builds on, as dist/ holds them and share/quorrel takes them.
stock_files=(QuorrelCracktro-x86.exe QuorrelCracktro-x64.exe web/QuorrelCracktro.html)

# check_stock_files: each stock file is installed under share/quorrel when dist/ had it as the
# install ran, and is not when dist/ had none.
check_stock_files() {
  local file
  for file in "${stock_files[@]}"; do
    if [ -f "$repo/dist/$file" ]; then
      expect_file "share/quorrel/$file"
    elif [ -e "$prefix/share/quorrel/$file" ]; then
      install_fail "share/quorrel/$file is installed though dist/ has none"
    fi
  done
}

# in_prefix COMMAND...: runs an installed program with nothing but the prefix on the path.
in_prefix() { env -i PATH="$prefix/bin:/usr/bin:/bin" "$@"; }
