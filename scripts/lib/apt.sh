# shellcheck shell=bash
# Debian packages and other changes that need root: root runs them itself, anyone else through
# sudo; with neither, one line says exactly what to install. Another apt or dpkg run (a
# colleague's install, an unattended upgrade) holding the package locks is waited for instead
# of failing the run.

# Whether this user can act as root.
can_be_root() { [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null 2>&1; }

# as_root COMMAND...: runs the command as root, with sudo unless we are root already.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "FAIL: '$*' needs root or sudo" >&2
    return 1
  fi
}

# as_root_waiting_for_locks COMMAND...: as_root, quiet unless it fails (then its output is
# shown); while it fails because another package run holds a lock, tries again every 10 s for
# up to 10 minutes. apt_get's DPkg::Lock::Timeout has apt wait for dpkg's lock itself; this
# covers the other lock failures (a bare dpkg call, the package lists).
as_root_waiting_for_locks() {
  local log i status
  log=$(mktemp /tmp/quorrel-apt.XXXXXX)
  for i in $(seq 1 60); do
    status=0
    as_root env DEBIAN_FRONTEND=noninteractive "$@" >"$log" 2>&1 || status=$?
    if [ "$status" -eq 0 ]; then
      rm -f "$log"
      return 0
    fi
    grep -qi 'lock' "$log" || break
    [ "$i" -eq 1 ] && echo "   waiting for another package run to finish"
    sleep 10
  done
  cat "$log" >&2
  rm -f "$log"
  echo "FAIL: $*" >&2
  return "$status"
}

# apt_get ARGUMENTS...: apt-get as root, quiet, unattended, waiting for the package locks.
apt_get() { as_root_waiting_for_locks apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"; }

# missing_packages PACKAGE...: prints those of the packages that are not installed.
missing_packages() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || echo "$package"
  done
}

# apt_install PACKAGE...: installs those of the packages that are missing, after one update of
# the package lists; without root or sudo, says what to install and returns 1.
apt_install() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  if ! can_be_root; then
    echo "Please install them first, as root: apt-get install --no-install-recommends ${missing[*]}" >&2
    return 1
  fi
  echo "Installing missing packages: ${missing[*]}"
  apt_get update
  apt_get install --no-install-recommends "${missing[@]}"
}
