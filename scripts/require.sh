# Sourced by the scripts that call outside tools: stop at once, naming the
# Debian package, when a tool is missing, rather than fail later with a
# message that points elsewhere.
#   require_tools COMMAND:PACKAGE...
require_tools() {
  local tool missing=0
  for tool in "$@"; do
    if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
      echo "missing tool ${tool%%:*} (package ${tool#*:}): run scripts/install-deps.sh" >&2
      missing=1
    fi
  done
  [ "$missing" -eq 0 ] || exit 1
}
