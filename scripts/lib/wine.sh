# shellcheck shell=bash
# Wine for the stages that run Windows programs: the 64-bit loader by name and a fresh prefix
# of a run's own, quiet, with nothing Wine would fetch or install on first use.

# The 64-bit loader by name: once the 32-bit Wine is installed as well, plain `wine` is the
# 32-bit loader, which on a machine without native 32-bit support needs an emulator first.
# WINELOADER is set as Debian's `wine` sets it when it starts the 64-bit loader.
wine64_loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
wine64=(env "WINELOADER=$wine64_loader" "$wine64_loader")

# make_wine_prefix FOLDER: exports WINEPREFIX (FOLDER/prefix), a HOME of its own
# (FOLDER/home) and Wine's quiet settings, and boots the prefix, its log in
# FOLDER/wineboot.log; a failed boot ends the calling stage.
make_wine_prefix() {
  local folder=$1
  export WINEPREFIX="$folder/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" HOME="$folder/home"
  mkdir -p "$HOME"
  timeout 300 "${wine64[@]}" wineboot -i >"$folder/wineboot.log" 2>&1 ||
    { echo "FAIL: wineboot"; tail "$folder/wineboot.log"; exit 1; }
}

# Ends the prefix's Wine processes (from the stage's exit trap).
stop_wine() {
  [ -n "${WINEPREFIX:-}" ] && timeout 20 wineserver -k 2>/dev/null || true
}
