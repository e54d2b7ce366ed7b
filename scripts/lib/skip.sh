# shellcheck shell=bash
# What a stage or check leaves out for want of its data, a tool or a permission: said loudly
# and, under scripts/test.sh (which sets QUORREL_SKIP_LOG and QUORREL_STAGE), added to the
# list of skips its summary ends with, so a run that quietly checked less is seen.

# skip REASON...: one "SKIP: stage: reason" line here and in the run's skip list.
skip() {
  local line
  line="${QUORREL_STAGE:-$(basename "$0" .sh)}: $*"
  echo "SKIP: $line"
  if [ -n "${QUORREL_SKIP_LOG:-}" ]; then
    echo "$line" >>"$QUORREL_SKIP_LOG"
  fi
}
