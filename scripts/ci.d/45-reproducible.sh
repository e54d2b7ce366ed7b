#!/usr/bin/env bash
# Reproducible builds: the tree is copied to two folders of different names and depths,
# both Windows exes, the Windows quorrel-make.exe the zip ships, the Linux tools and the
# Debian package (scripts/lib/deb.sh) are built in each, and every pair must be
# byte-identical, so anyone can check a published exe against this source.
# Works from a git checkout (tracked and new files, so an uncommitted change is checked too)
# and from a source archive without .git (every file but build output and dot folders other
# than .ci).
set -euo pipefail
cd "$(dirname "$0")/../.."

# The tree's files, NUL-separated, without build output.
tree_files() {
  if [ -e .git ] && command -v git >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard
  else
    [ -e .git ] && echo "reproducible: no git here; copying every file but build output" >&2
    find . -mindepth 1 \( -type d \( -name '.*' ! -name .ci -o -path './build*' -o -path './dist' -o -path './out' \
      -o -name __pycache__ \) -prune \) -o \( -type f -o -type l \) -print0 | sed -z 's|^\./||'
  fi
}

work=$(mktemp -d /tmp/quorrel-repro.XXXXXX)
trap 'rm -rf "$work"' EXIT
copies=("$work/a/src" "$work/second/copy/of/the/tree")
tree_files >"$work/files"
echo "reproducible: $(tr -cd '\0' <"$work/files" | wc -c) files in each copy"
for copy in "${copies[@]}"; do
  mkdir -p "$copy"
  tar --null -T "$work/files" -cf - | tar -xf - -C "$copy"
done

linux_tools=(quorrel-render quorrel-capture quorrel-audio-compare quorrel-make)
for copy in "${copies[@]}"; do
  echo "reproducible: building in $copy"
  (cd "$copy" && scripts/build-windows.sh --jobs "$(nproc)" >/dev/null)
  cmake --build "$copy/build/mingw-i686" -j "$(nproc)" --target quorrel-make >/dev/null
  (cd "$copy" && cmake --preset tools >/dev/null)
  cmake --build "$copy/build/tools" -j "$(nproc)" --target "${linux_tools[@]}" >/dev/null
  (cd "$copy" && . scripts/lib/version.sh && . scripts/lib/deb.sh && configure_deb_build &&
    cmake --build build/package -j "$(nproc)" >/dev/null && make_deb build/package build/deb)
done

status=0
compare() {  # name, path inside each copy
  local a b
  a=$(sha256sum "${copies[0]}/$2" | cut -d' ' -f1)
  b=$(sha256sum "${copies[1]}/$2" | cut -d' ' -f1)
  if [ "$a" = "$b" ]; then
    echo "   $1: $a"
  else
    echo "FAIL: $1 differs between the two builds ($a, $b)"
    status=1
  fi
}
compare QuorrelCracktro-x86.exe dist/QuorrelCracktro-x86.exe
compare QuorrelCracktro-x64.exe dist/QuorrelCracktro-x64.exe
compare quorrel-make.exe build/mingw-i686/tools/make/quorrel-make.exe
for tool in "${linux_tools[@]}"; do
  compare "$tool" "$(cd "${copies[0]}" && find build/tools/tools -type f -name "$tool")"
done
compare "Debian package" "$(cd "${copies[0]}" && echo build/deb/quorrel_*.deb)"
[ "$status" -eq 0 ] && echo "reproducible: both builds are byte-identical"
exit "$status"
