# shellcheck shell=bash
# The release number, as every program's --version and the release archives carry it: read
# once from the project() line of the top CMakeLists.txt into quorrel_version.
quorrel_version=$(sed -n 's/^project(quorrel VERSION \([0-9.]*\).*/\1/p' \
  "$(dirname "${BASH_SOURCE[0]}")/../../CMakeLists.txt")
if [ -z "$quorrel_version" ]; then
  echo "FAIL: no version on the project() line of CMakeLists.txt" >&2
  exit 1
fi
