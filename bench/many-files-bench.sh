#!/usr/bin/env bash
# A firmware of 9,009 small files to four simulated devices at --jobs 4, in
# active mode: each file is a data connection of its own, which this side
# closes, so ~36,000 connections pass through TIME_WAIT within a few minutes.
# Target: every device ends done with every file, and the local ports in
# TIME_WAIT stay far below the system's ephemeral range (28,232 ports on
# Linux). Prints the run's time, the devices' results, the peak of sockets in
# TIME_WAIT and the distinct local ports they held. BUILD_DIR may be another
# build of the tool, to compare. Runs in a network namespace of its own, so
# its TIME_WAIT touches nothing else. Run as root after a build (it takes a
# few minutes):
#   bench/many-files-bench.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
ctl="$build/bin/varnelctl"
netns="varnel-many-files-$$"
work=$(mktemp -d)
sim= watch=
ip netns add "$netns"
trap 'kill $sim $watch 2>/dev/null; ip netns del "$netns"; rm -rf "$work"' EXIT
ip -n "$netns" link set lo up
in_ns() { ip netns exec "$netns" "$@"; }

tree="$work/firmware"
/usr/bin/python3 - "$tree" <<'PY'
import os, sys
for folder in range(1, 10):
    path = os.path.join(sys.argv[1], "Doc", "part%d" % folder)
    os.makedirs(path)
    for i in range(1, 1002):
        with open(os.path.join(path, "file%d.bin" % i), "wb") as f:
            f.write(os.urandom(200 + i))
PY
files=$(find "$tree" -type f | wc -l)
echo "tree: $files files, $(du -sm "$tree" | cut -f1) MB"

devices=(127.0.0.2 127.0.0.3 127.0.0.4 127.0.0.5)
in_ns /usr/bin/python3 tools/simdevices.py --root "$work/devices" "${devices[@]}" \
  > "$work/sim.log" 2>&1 &
sim=$!
until grep -q ready "$work/sim.log"; do sleep 0.1; done
for address in "${devices[@]}"; do
  (cd "$tree" && find . -type d -exec mkdir -p "$work/devices/$address/RFA/{}" \;)
  VARNEL_PASSWORD=admin "$ctl" devices "$work/list.vgl" add "$address" --user admin
done

# The sockets in TIME_WAIT and their local ports, twice a second.
(while true; do
  in_ns ss -Htan state time-wait | awk '{print $3}' | sed 's/.*://' | sort -u > "$work/ports.now"
  echo "$(wc -l < "$work/ports.now")" >> "$work/timewait.log"
  cat "$work/ports.now" >> "$work/ports.all"
  sleep 0.5
done) &
watch=$!

start=$(date +%s.%N)
status=0
in_ns env VARNEL_PASSWORD=admin "$ctl" upgrade "$work/list.vgl" --firmware "$tree" --jobs 4 \
  --no-ping --report "$work/run.csv" > "$work/run.out" 2> "$work/run.err" || status=$?
took=$(echo "$(date +%s.%N) - $start" | bc)
kill $watch 2>/dev/null || true

printf 'upgrade --jobs 4, %d devices: %.1f s, exit %d\n' "${#devices[@]}" "$took" "$status"
tail -n +2 "$work/run.csv" | cut -d, -f2,3,4 | sort | uniq -c
for address in "${devices[@]}"; do
  echo "$address: $(find "$work/devices/$address/RFA" -type f | wc -l) of $files files"
done
echo "TIME_WAIT peak: $(sort -n "$work/timewait.log" | tail -1) sockets"
echo "local ports seen in TIME_WAIT: $(sort -u "$work/ports.all" | wc -l)"
[ "$status" = 0 ]
