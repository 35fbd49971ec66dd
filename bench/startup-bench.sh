#!/usr/bin/env bash
# Start-up of the launcher against a bare Qt dialog of three buttons, on the
# same Xvfb server: the time from starting the program to its window being
# mapped, and its resident memory once shown. Both programs start in a home of
# their own, where the launcher has registered its file types once already
# (each later start registers them again, as every start without a file does).
# Each round starts both; the medians are compared. Targets: the launcher at
# most 1.25x the bare dialog in time and in memory.
#   bench/startup-bench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-15}
launcher="$(realpath "$build/bin/varnel")"
bare="$(realpath "$build/bin/bare-dialog")"
probe="$(realpath "$build/bin/startup-probe")"

work=$(mktemp -d)
# Xvfb picks a free display and writes its number once it takes clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"
export DISPLAY=$display HOME=$work/home XDG_DATA_HOME=$work/home/.local/share \
  XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb \
  QT_ACCESSIBILITY=0
mkdir -p "$HOME" -m 700 "$XDG_RUNTIME_DIR"

settle=300
"$probe" "$settle" "$launcher" >/dev/null  # the first start registers
"$probe" "$settle" "$bare" >/dev/null
: >"$work/launcher" && : >"$work/bare"
for _ in $(seq "$rounds"); do
  "$probe" "$settle" "$launcher" >>"$work/launcher"
  "$probe" "$settle" "$bare" >>"$work/bare"
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
report() {
  local what=$1 column=$2 unit=$3
  local l b
  l=$(cut -d' ' -f"$column" "$work/launcher" | median)
  b=$(cut -d' ' -f"$column" "$work/bare" | median)
  awk -v w="$what" -v l="$l" -v b="$b" -v u="$unit" 'BEGIN {
    r = l / b; printf "%-8s launcher %8.1f %s  bare dialog %8.1f %s  ratio %.2fx %s\n",
      w, l, u, b, u, r, (r <= 1.25 ? "ok" : "ABOVE 1.25x"); exit (r <= 1.25 ? 0 : 1) }'
}
status=0
report "appear" 1 ms || status=1
report "memory" 2 kB || status=1
exit $status
