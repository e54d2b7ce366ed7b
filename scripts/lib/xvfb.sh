# shellcheck shell=bash
# A virtual X server for the end-to-end runs. Xvfb picks a free display number itself and
# writes it once it accepts connections.

xvfb_pid=""

# start_xvfb GEOMETRY FOLDER: starts Xvfb with one screen of GEOMETRY (such as 640x480x24),
# its log and display number in FOLDER, and exports DISPLAY. Ends the calling stage with a
# failure and the server's log when the server does not come up within 10 s; stop it with
# stop_xvfb (from the stage's exit trap).
start_xvfb() {
  local geometry=$1 folder=$2
  mkdir -p "$folder"
  rm -f "$folder/display"
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    grep -qx '[0-9][0-9]*' "$folder/display" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -qx '[0-9][0-9]*' "$folder/display" 2>/dev/null; then
    echo "FAIL: Xvfb ($geometry) did not come up (it ended, or gave no display within 10 s); its log:"
    sed 's/^/   /' "$folder/xvfb.log"
    stop_xvfb
    exit 1
  fi
  DISPLAY=":$(head -n1 "$folder/display")"
  export DISPLAY
}

stop_xvfb() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}
