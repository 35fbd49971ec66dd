#!/usr/bin/env bash
# varnelctl.exe under Wine, again and again, where one device never answers
# pings: CHECKS runs of `check` of seven devices and UPGRADES runs of an
# address book `upgrade` of four. Every run must end by itself within a
# minute, with exit status 1, no crash, and each device's right result: the
# silent one unreachable, every other reachable (check) or done (upgrade).
# Prints the count of each kind of failure; exits 1 if there was any.
# Runs in a network namespace of its own (loopback only), as root.
# Usage: wine-probe-loop.sh BUILD_DIR [CHECKS [UPGRADES]]
#   (BUILD_DIR: the build folder of tools/build-windows; 200 and 100 by default)
set -euo pipefail
if [ -z "${VARNEL_WINE_NETNS:-}" ]; then
  exec env VARNEL_WINE_NETNS=1 unshare -n -- "$0" "$@"
fi
ip link set lo up
build=$(realpath "$1")
checks=${2:-200}
upgrades=${3:-100}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(varnel VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
sim=
cleanup() {
  [ -z "$sim" ] || kill "$sim" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
command -v nft >/dev/null || apt-get install -y --no-install-recommends nftables >/dev/null

wineboot --init >/dev/null 2>&1
wineserver -w
# A crash ends the program at once instead of waiting in Wine's debugger.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d "" /f \
  >/dev/null 2>&1

# 127.0.9.2 to 127.0.9.7 answer; 127.0.9.8 drops every ping.
silent=127.0.9.8
nft -f - <<EOF2
table inet probe_loop {
  chain input {
    type filter hook input priority 0;
    iifname "lo" ip daddr $silent icmp type echo-request drop
  }
}
EOF2
/usr/bin/python3 "$source_dir/tools/simdevices.py" --root "$work/devices" \
  127.0.9.2 127.0.9.3 127.0.9.4 127.0.9.5 127.0.9.6 127.0.9.7 >"$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 100); do grep -q ready "$work/sim.log" && break; sleep 0.1; done
grep -q ready "$work/sim.log" || { echo "the simulated devices did not start" >&2; exit 1; }

ctl="$build/varnel-$version-win64/varnelctl.exe"
{ echo "address,user,password"; for i in 2 3 4 5 6 7 8; do echo "127.0.9.$i,admin,admin"; done; } \
  >"$work/check.csv"
{ echo "address,user,password"; for i in 2 3 4 8; do echo "127.0.9.$i,admin,admin"; done; } \
  >"$work/upgrade.csv"
printf 'kind,address,port,telephone\ngateway,10.0.0.1,1720,\nrecord,10.0.0.2,1720,100\n' \
  >"$work/book.csv"
wine "$ctl" devices 'Z:'"$work/check.vgl" import 'Z:'"$work/check.csv" >/dev/null 2>&1
wine "$ctl" devices 'Z:'"$work/upgrade.vgl" import 'Z:'"$work/upgrade.csv" >/dev/null 2>&1
wine "$ctl" addressbook 'Z:'"$work/book.cpe" import 'Z:'"$work/book.csv" >/dev/null 2>&1

crashed=0 hung=0 wrong=0
# One run: COMMAND LIST EXPECTED-RESULT ARGUMENTS...; the report's rows must be
# EXPECTED-RESULT for every device but the silent one.
run() {
  local command=$1 list=$2 expected=$3 status=0
  shift 3
  rm -f "$work/report.csv"
  timeout 60 wine "$ctl" "$command" 'Z:'"$work/$list.vgl" --report 'Z:'"$work/report.csv" -q "$@" \
    >/dev/null 2>"$work/stderr" || status=$?
  if [ "$status" = 124 ]; then
    hung=$((hung + 1))
    echo "hung: $command" >&2
    wineserver -k 2>/dev/null || true
  elif grep -q "Unhandled\|fault\|terminate" "$work/stderr"; then
    crashed=$((crashed + 1))
    echo "crashed (exit $status): $command: $(head -c 3000 "$work/stderr")" >&2
  elif [ "$status" != 1 ] || [ ! -f "$work/report.csv" ] ||
    [ "$(tr -d '\r' <"$work/report.csv" | awk -F, -v silent=$silent -v expected="$expected" '
        NR > 1 && (($2 == silent) != ($3 == "unreachable") || ($2 != silent && $3 != expected)) {bad++}
        END {print bad + 0}')" != 0 ]; then
    wrong=$((wrong + 1))
    echo "wrong (exit $status): $command: $(tr -d '\r' <"$work/report.csv" 2>/dev/null | cut -d, -f2,3 | paste -sd' ')" >&2
  fi
}
for _ in $(seq "$checks"); do run check check reachable; done
for _ in $(seq "$upgrades"); do run upgrade upgrade done --address-book 'Z:'"$work/book.cpe"; done
printf 'check runs %d, upgrade runs %d: crashed %d, hung %d, wrong %d\n' "$checks" "$upgrades" \
  "$crashed" "$hung" "$wrong"
[ $((crashed + hung + wrong)) = 0 ]
