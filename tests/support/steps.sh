# Sourced by the test scripts that stop at the first failure: a heading for
# each step, and a failure that says what failed and ends the script.
step() { printf '\n== %s\n' "$*"; }
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
