#!/usr/bin/env bash
# varnelctl check of 10,000 loopback devices in a network namespace that the
# benchmark makes, where an nftables rule drops the pings to every tenth
# address (1,000 silent devices). Each round times `varnelctl check` with its
# default options (1000 ms time-out) and takes its peak memory. Targets: at most
# 1.5 s per round, no answering device reported unreachable, no silent one
# reported reachable. With --fping, fping -c1 -t1000 -i1 on the same list too.
# Run as root after a build:
#   bench/check-scale-bench.sh [BUILD_DIR] [ROUNDS] [--fping]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-5}
with_fping=${3:-}
ctl="$(realpath "$build/bin/varnelctl")"
command -v nft >/dev/null || apt-get install -y --no-install-recommends nftables >/dev/null
if [ -n "$with_fping" ] && ! command -v fping >/dev/null; then
  apt-get install -y --no-install-recommends fping >/dev/null
fi

namespace="varnel-scale-bench-$$"
work=$(mktemp -d)
trap 'ip netns del "$namespace" 2>/dev/null; rm -rf "$work"' EXIT
ip netns add "$namespace"
in_ns() { ip netns exec "$namespace" "$@"; }
in_ns ip link set lo up

# 127.1.0.1 to 127.1.39.250: 10,000 addresses; every tenth one is silent.
for x in $(seq 0 39); do for y in $(seq 1 250); do echo "127.1.$x.$y"; done; done > "$work/addresses"
devices=$(wc -l < "$work/addresses")
awk 'NR % 10 == 0' "$work/addresses" > "$work/silent"
silent=$(wc -l < "$work/silent")
in_ns nft -f - <<EOF2
table inet scale_bench {
  set silent { type ipv4_addr; elements = { $(paste -sd, "$work/silent") } }
  chain input {
    type filter hook input priority 0;
    iifname "lo" ip daddr @silent icmp type echo-request drop
  }
}
EOF2

{
  echo "address,user,password"
  sed 's/$/,admin,admin/' "$work/addresses"
} > "$work/list.csv"
"$ctl" devices "$work/list.vgl" import "$work/list.csv" > /dev/null

now() { date +%s.%N; }
worst=0 total=0 missed=0 false_answers=0 peak=0
for round in $(seq 1 "$rounds"); do
  start=$(now)
  in_ns /usr/bin/time -f %M -o "$work/rss" "$ctl" check "$work/list.vgl" \
    --report "$work/report.csv" -q > /dev/null || true
  took=$(echo "$(now) - $start" | bc)
  rss=$(tail -1 "$work/rss")
  reachable=$(grep -c ',reachable,' "$work/report.csv" || true)
  grep ',unreachable,' "$work/report.csv" | cut -d, -f2 | sort > "$work/unreachable"
  wrong=$(comm -23 "$work/unreachable" <(sort "$work/silent") | wc -l)
  fooled=$(comm -13 "$work/unreachable" <(sort "$work/silent") | wc -l)
  missed=$((missed + wrong)) false_answers=$((false_answers + fooled))
  total=$(echo "$total + $took" | bc)
  worst=$(echo "if ($took > $worst) $took else $worst" | bc)
  ((rss > peak)) && peak=$rss
  printf 'round %2d  check %6.3f s  %5d reachable  peak %6d KiB\n' "$round" "$took" "$reachable" "$rss"
done
if [ -n "$with_fping" ]; then
  start=$(now)
  in_ns fping -q -c1 -t1000 -i1 < "$work/addresses" 2>/dev/null || true
  printf 'fping -c1 -t1000 -i1   %6.3f s\n' "$(echo "$(now) - $start" | bc)"
fi
printf '%d devices, %d silent: check mean %.3f s, worst %.3f s (target <= 1.5)\n' \
  "$devices" "$silent" "$(echo "$total / $rounds" | bc -l)" "$worst"
printf 'peak memory of varnelctl: %d KiB\n' "$peak"
printf 'answering devices reported unreachable over %d rounds: %d (target 0)\n' "$rounds" "$missed"
printf 'silent devices reported reachable over %d rounds: %d (target 0)\n' "$rounds" "$false_answers"
