#!/usr/bin/env bash
# Installs the Debian packages a command needs, or says exactly what to install.
# Usage: scripts/install-deps.sh MODE, where MODE names an area of scripts/deps: run, test,
# package or web. The lists live in scripts/deps: common.txt for all, MODE-*.txt per area.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/apt.sh"

modes=$(for list in "$here"/deps/*-*.txt; do name=${list##*/}; echo "${name%%-*}"; done | sort -u)
usage="usage: scripts/install-deps.sh $(echo $modes | tr ' ' '|')"
case "${1:-}" in
  -h | --help) echo "$usage"; exit 0 ;;
esac
if [ $# -ne 1 ]; then
  echo "$usage" >&2
  exit 2
elif ! grep -qx -- "$1" <<<"$modes"; then
  echo "install-deps: unknown mode '$1'; $usage" >&2
  exit 2
fi
mode=$1

mapfile -t wanted < <(cat "$here"/deps/common.txt "$here"/deps/"$mode"-*.txt | sed 's/#.*//' |
  tr -s ' \t' '\n' | grep -v '^$' | sort -u)
if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps: not a Debian system; install the equivalents of: ${wanted[*]}" >&2
  exit 1
fi
apt_install "${wanted[@]}"
