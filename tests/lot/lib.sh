# Shared by the zelvoria-lot tests: each sources it first with its own arguments,
#   . "$(dirname "$0")/lib.sh" "$@"      (PROGRAM [RUNNER]; RUNNER: wine for the Windows exe)
# and then works in a fresh folder, removed at the end with whatever the test
# left running in the background. Each check prints one line; finish prints the counts.
set -uo pipefail
program=$(realpath "$1")
runner=${2:-}
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "/tmp/zelvoria-$(basename "$0" .sh).XXXXXX")
trap 'kill $(jobs -p) 2>/dev/null; chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work"

passed=0
failed=0
skipped=0
skip_reasons=""
check() {  # check NAME COMMAND...: the command must succeed
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "ok   $name"; else failed=$((failed + 1)); echo "FAIL $name"; fi
}
lot() {  # runs the program; its exit code in $status, its output in out.txt and err.txt
  $runner "$program" "$@" >out.txt 2>err.txt
  status=$?
  tr -d '\r' <err.txt >err.clean
}
same_bytes() { cmp -s "$1" "$2" || { echo "  $1 differs from $2:"; diff <(od -c "$1") <(od -c "$2") | head -20; return 1; }; }
has() { grep -qF -- "$2" "$1" || { echo "  '$2' not in $1:"; head -20 "$1"; return 1; }; }
status_is() { [ "$status" -eq "$1" ] || { echo "  exit $status, expected $1"; cat err.clean | head -20; return 1; }; }
well_formed() {  # well_formed FILE...: each parses as XML
  local file
  for file in "$@"; do
    python3 -c 'import sys,xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$file" 2>err.xml ||
      { echo "  $file is not well-formed: $(tail -1 err.xml)"; return 1; }
  done
}

# skip CASE REASON: a case (one or more checks) that cannot run here. Every
# case a test leaves out goes through here, so the last line counts it.
skip() {
  skipped=$((skipped + 1))
  echo "skip $1: $2"
  case "$skip_reasons" in *"$2"*) ;; *) skip_reasons="${skip_reasons:+$skip_reasons; }$2" ;; esac
}
native() { [ -z "$runner" ]; }

finish() {
  echo "$passed passed, $failed failed, $skipped skipped${skip_reasons:+ ($skip_reasons)}"
  [ "$failed" -eq 0 ]
}
