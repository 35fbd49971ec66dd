#!/usr/bin/env bash
# varnelctl upgrade of an address book to 1,000 and then 10,000 simulated
# devices at --jobs 64, in a network namespace that the benchmark makes (the
# devices are all served by one simulator process). Prints each run's wall
# time, devices per second and varnelctl's peak memory, so that a reader sees
# how each grows with the count: time linear in devices over jobs, memory flat.
# Run as root after a build (it takes a few minutes):
#   bench/fleet-scale-bench.sh [BUILD_DIR] [COUNTS...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
if [ $# -gt 0 ]; then counts=("$@"); else counts=(1000 10000); fi
ctl="$(realpath "$build/bin/varnelctl")"
most=0
for count in "${counts[@]}"; do ((count > most)) && most=$count; done

namespace="varnel-fleet-bench-$$"
work=$(mktemp -d)
trap 'kill $sim 2>/dev/null; ip netns del "$namespace" 2>/dev/null; rm -rf "$work"' EXIT
ip netns add "$namespace"
in_ns() { ip netns exec "$namespace" "$@"; }
in_ns ip link set lo up

# 127.3.0.1, 127.3.0.2, ...: 250 devices to each third part.
for ((i = 0; i < most; i++)); do echo "127.3.$((i / 250)).$((i % 250 + 1))"; done > "$work/addresses"
in_ns /usr/bin/python3 tools/simdevices.py --root "$work/devices" \
  --devices-from "$work/addresses" > "$work/sim.log" 2>&1 &
sim=$!
until grep -q ready "$work/sim.log"; do
  kill -0 $sim 2>/dev/null || { cat "$work/sim.log"; exit 1; }
  sleep 0.5
done
server=$(pgrep -f -- "--devices-from $work/addresses" | tail -1)
printf 'simulator: %d devices in one process, %d KiB\n' "$most" \
  "$(awk '/VmRSS/ {print $2}' "/proc/$server/status")"

printf 'kind,address,port,telephone\ngateway,10.0.0.1,1720,\nrecord,10.0.0.2,1720,100\n' > "$work/book.csv"
"$ctl" addressbook "$work/book.cpe" import "$work/book.csv"

for count in "${counts[@]}"; do
  { echo "address,user,password"; head -n "$count" "$work/addresses" | sed 's/$/,admin,admin/'; } \
    > "$work/list$count.csv"
  "$ctl" devices "$work/list$count.vgl" import "$work/list$count.csv" > /dev/null 2>&1
  start=$(date +%s.%N)
  in_ns /usr/bin/time -f %M -o "$work/rss" "$ctl" upgrade "$work/list$count.vgl" \
    --address-book "$work/book.cpe" -j 64 -q --report "$work/report$count.csv" > /dev/null || true
  took=$(echo "$(date +%s.%N) - $start" | bc)
  done_count=$(grep -c ',done,' "$work/report$count.csv" || true)
  printf '%6d devices -j 64: %7.2f s  %7.1f devices/s  peak %6d KiB  (%d done)\n' "$count" "$took" \
    "$(echo "$count / $took" | bc -l)" "$(tail -1 "$work/rss")" "$done_count"
done
