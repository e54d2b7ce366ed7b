# shellcheck shell=bash
# The Debian package, quorrel_VERSION-REVISION_ARCH.deb: the installed tree under /usr (the
# programs, the stock exes and page quorrel-make builds on, the manual pages, the desktop
# entry, the pack's file type, xscreensaver's description), with its control file, copyright,
# changelogs and md5sums, every file owned by root. As in Debian's own builds, every file
# carries the time of the latest entry of the package's changelog (packaging/changelog), so
# the same tree gives the same bytes, from a checkout or a source archive without its history.
# scripts/package.sh makes it, 45-reproducible.sh makes it twice, 78-package.sh installs it in
# a Debian root of its own. Sourced from the repository root, after scripts/lib/version.sh.

# The package's own revision of the release, counted up when only the packaging changes.
deb_revision=1
deb_version=$quorrel_version-$deb_revision

# Debian's flags for a package's programs (hardened: stack protector, fortified calls,
# read-only relocations, immediate binding), without -g, as the programs are stripped, and
# without dpkg-buildflags' map of the current folder, which the build's own maps make
# needless and which would name the folder it ran in.
deb_flags() {  # CFLAGS, CXXFLAGS, CPPFLAGS or LDFLAGS
  local flag flags=()
  for flag in $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); do
    case $flag in -g | -ffile-prefix-map=*) ;; *) flags+=("$flag") ;; esac
  done
  echo "${flags[*]}"
}

# configure_deb_build: configures the package preset (build/package) with Debian's flags.
configure_deb_build() {
  local cppflags
  cppflags=$(deb_flags CPPFLAGS)
  cmake --preset package -DCMAKE_C_FLAGS="$(deb_flags CFLAGS) $cppflags" \
    -DCMAKE_CXX_FLAGS="$(deb_flags CXXFLAGS) $cppflags" -DCMAKE_EXE_LINKER_FLAGS="$(deb_flags LDFLAGS)" >/dev/null
}

# fill_template FILE: the file with @VERSION@, @ARCH@, @MAINTAINER@, @INSTALLED_SIZE@ and
# @DEPENDS@ replaced by the deb_* values of the same names.
fill_template() {
  local name value script=()
  for name in VERSION ARCH MAINTAINER INSTALLED_SIZE DEPENDS; do
    value=deb_${name,,}
    value=${!value:-}
    value=${value//\\/\\\\}
    value=${value//&/\\&}
    script+=(-e "s|@$name@|${value//|/\\|}|g")
  done
  sed "${script[@]}" "$1"
}

# The licence's permission text as a copyright file's License paragraph: each line indented
# by one space, an empty line as " .".
license_paragraph() {
  echo "License: Expat"
  sed -n '/^Permission is hereby granted/,$p' LICENSE | sed -e 's/^$/./' -e 's/^/ /'
}

# make_deb BUILD OUT: installs the configured and built BUILD folder under /usr and makes the
# package in the folder OUT; deb_file is then its path. The package is written under a
# temporary name and renamed into place only when complete. Fails when the stock Windows exes
# are not in dist/ (scripts/build-windows.sh), since quorrel-make makes no exe without them,
# and when the changelog's latest entry is not this version's.
# shellcheck disable=SC2034  # the deb_* locals are read by fill_template, by name
make_deb() {
  local build=$1 out=$2 deb_staging tree doc program programs=() partial
  local deb_arch deb_maintainer deb_time deb_installed_size deb_depends changelog=packaging/changelog entry
  entry=$(dpkg-parsechangelog -l "$changelog" -S Version)
  if [ "$entry" != "$deb_version" ]; then
    echo "FAIL: the latest entry of $changelog is $entry, not $deb_version: add one (dch -c $changelog -v $deb_version)" >&2
    return 1
  fi
  deb_time=$(dpkg-parsechangelog -l "$changelog" -S Timestamp)
  deb_maintainer=$(dpkg-parsechangelog -l "$changelog" -S Maintainer)
  deb_arch=$(dpkg --print-architecture)
  for program in QuorrelCracktro-x86.exe QuorrelCracktro-x64.exe; do
    [ -f "dist/$program" ] || { echo "FAIL: no dist/$program for the package (scripts/build-windows.sh)" >&2; return 1; }
  done
  deb_staging=$(mktemp -d /tmp/quorrel-deb.XXXXXX)
  tree=$deb_staging/debian/quorrel
  DESTDIR="$tree" cmake --install "$build" --prefix /usr >/dev/null

  # Stripped as Debian strips a package's programs; manual pages and changelogs compressed
  # without a name or time inside.
  for program in "$tree"/usr/bin/*; do
    strip --remove-section=.comment --remove-section=.note --strip-unneeded "$program"
    programs+=("-e$program")
  done
  gzip -9n "$tree"/usr/share/man/man1/*.1
  doc=$tree/usr/share/doc/quorrel
  mkdir -p "$doc"
  gzip -9n <CHANGELOG.md >"$doc/changelog.gz"
  gzip -9n <"$changelog" >"$doc/changelog.Debian.gz"
  { fill_template packaging/copyright.in; echo; license_paragraph; } >"$doc/copyright"
  mkdir -p "$tree/usr/share/lintian/overrides"
  cp packaging/lintian-overrides "$tree/usr/share/lintian/overrides/quorrel"

  find "$tree" -type d -exec chmod 0755 {} +
  find "$tree" -type f -exec chmod 0644 {} +
  chmod 0755 "$tree"/usr/bin/*

  # The libraries the programs link, as the packages holding them, from dpkg-shlibdeps (which
  # reads the source's name from a control file beside the tree).
  printf 'Source: quorrel\n\nPackage: quorrel\nArchitecture: any\n' >"$deb_staging/debian/control"
  deb_depends=$(cd "$deb_staging" && dpkg-shlibdeps -O "${programs[@]}" 2>"$deb_staging/shlibdeps.log" |
    sed -n 's/^shlibs:Depends=//p') || { cat "$deb_staging/shlibdeps.log" >&2; rm -rf "$deb_staging"; return 1; }
  [ -n "$deb_depends" ] || { echo "FAIL: dpkg-shlibdeps found no libraries" >&2; cat "$deb_staging/shlibdeps.log" >&2; rm -rf "$deb_staging"; return 1; }
  deb_installed_size=$(du -sk --apparent-size "$tree" | cut -f1)

  mkdir "$tree/DEBIAN"
  fill_template packaging/control.in >"$tree/DEBIAN/control"
  (cd "$tree" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$tree/DEBIAN/md5sums"
  chmod 0755 "$tree/DEBIAN"
  chmod 0644 "$tree/DEBIAN/control" "$tree/DEBIAN/md5sums"
  find "$tree" -exec touch -h -d "@$deb_time" {} +

  mkdir -p "$out"
  deb_file=$out/quorrel_${deb_version}_$deb_arch.deb
  partial=$(mktemp "$out/.quorrel.deb.XXXXXX.partial")
  # dpkg-deb dates the archive's members by SOURCE_DATE_EPOCH.
  if ! SOURCE_DATE_EPOCH=$deb_time dpkg-deb --root-owner-group -Zxz --build "$tree" "$partial" >/dev/null; then
    rm -f "$partial"
    rm -rf "$deb_staging"
    return 1
  fi
  chmod 0644 "$partial"
  mv -f "$partial" "$deb_file"
  rm -rf "$deb_staging"
}
