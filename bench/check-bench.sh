#!/usr/bin/env bash
# varnelctl check against fping on the same 254 addresses, in a network
# namespace that the benchmark makes, where an nftables rule on its loopback
# drops the pings to every even address. Each round times `varnelctl check`
# with its default options and `fping -c1 -t1000`. Targets: check at most 0.5x
# fping's time, and no answering device reported unreachable in any round.
# Run as root after a build:
#   bench/check-bench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-20}
ctl="$(realpath "$build/bin/varnelctl")"
command -v fping >/dev/null && command -v nft >/dev/null ||
  apt-get install -y --no-install-recommends fping nftables >/dev/null

namespace="varnel-check-bench-$$"
work=$(mktemp -d)
trap 'ip netns del "$namespace" 2>/dev/null; rm -rf "$work"' EXIT
ip netns add "$namespace"
in_ns() { ip netns exec "$namespace" "$@"; }
in_ns ip link set lo up

answering=() dropping=()
for i in $(seq 1 254); do
  if ((i % 2)); then answering+=("127.1.0.$i"); else dropping+=("127.1.0.$i"); fi
done
drop_set=$(IFS=,; echo "${dropping[*]}")
in_ns nft -f - <<EOF
table inet check_bench {
  chain input {
    type filter hook input priority 0;
    iifname "lo" ip daddr { $drop_set } icmp type echo-request drop
  }
}
EOF

{
  echo "address,user,password"
  for i in $(seq 1 254); do echo "127.1.0.$i,admin,admin"; done
} > "$work/list.csv"
"$ctl" devices "$work/list.vgl" import "$work/list.csv"
addresses=$(seq -f "127.1.0.%g" 1 254)

now() { date +%s.%N; }
check_total=0 fping_total=0 missed=0 check_best=999 fping_best=999
for round in $(seq 1 "$rounds"); do
  start=$(now)
  in_ns "$ctl" check "$work/list.vgl" --report "$work/report.csv" -q > /dev/null || true
  check_time=$(echo "$(now) - $start" | bc)
  reachable=$(grep -c ',reachable,' "$work/report.csv" || true)
  wrong=$(grep ',unreachable,' "$work/report.csv" | cut -d, -f2 |
    awk -F. '$4 % 2 == 1' | wc -l)
  missed=$((missed + wrong))

  start=$(now)
  in_ns fping -q -c1 -t1000 $addresses 2>/dev/null || true
  fping_time=$(echo "$(now) - $start" | bc)

  check_total=$(echo "$check_total + $check_time" | bc)
  fping_total=$(echo "$fping_total + $fping_time" | bc)
  check_best=$(echo "if ($check_time < $check_best) $check_time else $check_best" | bc)
  fping_best=$(echo "if ($fping_time < $fping_best) $fping_time else $fping_best" | bc)
  printf 'round %2d  check %6.3f s (%d of %d answering reachable)   fping %6.3f s\n' \
    "$round" "$check_time" "$reachable" "${#answering[@]}" "$fping_time"
done

check_mean=$(echo "$check_total / $rounds" | bc -l)
fping_mean=$(echo "$fping_total / $rounds" | bc -l)
printf 'check    mean %6.3f s  best %6.3f s\n' "$check_mean" "$check_best"
printf 'fping    mean %6.3f s  best %6.3f s\n' "$fping_mean" "$fping_best"
printf 'check / fping = %.2f (target <= 0.50)\n' "$(echo "$check_mean / $fping_mean" | bc -l)"
printf 'answering devices reported unreachable over %d rounds: %d (target 0)\n' "$rounds" "$missed"
