# Sourced by the scripts that download: a download that fails is tried again
# a bounded number of times, saying so, before the caller gives up.
#   retry TRIES WHAT COMMAND...   (waits 5, 10, 15 ... seconds between tries)
retry() {
  local tries=$1 what=$2 n=1 status
  shift 2
  while :; do
    status=0
    "$@" || status=$?
    [ "$status" -ne 0 ] || return 0
    if [ "$n" -ge "$tries" ]; then
      echo "download failed: $what (exit $status, $n tries; the network or the archive did not answer)" >&2
      return "$status"
    fi
    echo "download failed: $what (exit $status, try $n of $tries); trying again in $((5 * n)) s" >&2
    sleep $((5 * n))
    n=$((n + 1))
  done
}
