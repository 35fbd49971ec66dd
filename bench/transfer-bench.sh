#!/usr/bin/env bash
# Firmware upload to one simulated device: this tool against lftp's mirror and
# one curl per file, all in active mode to the same kind of server; the same
# to a device whose replies and data connections come 10 ms late, this tool
# against lftp's mirror, with the FTP commands per file each client sent; then
# 50 probes in a row against fping. Targets: each upload no slower than the
# faster other client, the probes within 2x of fping. Run as root after a build:
#   bench/transfer-bench.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bench="$build/bin/varnel-bench"
command -v lftp >/dev/null && command -v fping >/dev/null ||
  apt-get install -y --no-install-recommends lftp fping curl >/dev/null

work=$(mktemp -d)
trap 'kill $sim 2>/dev/null; rm -rf "$work"' EXIT

tree="$work/firmware"
bench/reference-tree.sh "$tree"
echo "tree: $(find "$tree" -type f | wc -l) files, $(du -sm "$tree" | cut -f1) MB"

log="$work/commands.log"
/usr/bin/python3 tools/simdevices.py --root "$work/devices" --log "$log" 127.0.0.2 \
  127.0.0.3,latency=10 > "$work/sim.log" 2>&1 &
sim=$!
until grep -q ready "$work/sim.log"; do sleep 0.1; done
files=$(find "$tree" -type f | wc -l)
fresh_device() {  # ADDRESS: an /RFA holding the tree's folders and nothing else
  rm -rf "$work/devices/$1/RFA"
  (cd "$tree" && find . -type d -exec mkdir -p "$work/devices/$1/RFA/{}" \;)
  : > "$log"
}
now() { date +%s.%N; }
ours_upload() {  # ADDRESS: prints the seconds the upload took
  local seconds outcome sent
  read -r seconds outcome < <("$bench" upload "$tree" "$1" admin admin)
  sent=$(find "$work/devices/$1/RFA" -type f | wc -l)
  [ "$outcome" = done ] && [ "$sent" = "$files" ] ||
    { echo "upload to $1 failed: $outcome, $sent files" >&2; exit 1; }
  echo "$seconds"
}
lftp_upload() {  # ADDRESS: prints the seconds the mirror took
  local start
  start=$(now)
  lftp -u admin,admin -e "set ftp:passive-mode off; mirror -R --no-perms '$tree' /RFA; quit" \
    "$1" >/dev/null
  echo "$(now) - $start" | bc
}
per_file() { echo "scale=2; $(wc -l < "$log") / $files" | bc; }

fresh_device 127.0.0.2
ours=$(ours_upload 127.0.0.2)
fresh_device 127.0.0.2
lftp_time=$(lftp_upload 127.0.0.2)

fresh_device 127.0.0.2
start=$(now)
(cd "$tree" && find . -type f | while read -r f; do
  curl -s -P - -u admin:admin -T "$f" "ftp://127.0.0.2/%2FRFA/${f#./}"
done)
curl_time=$(echo "$(now) - $start" | bc)

best=$(echo "if ($lftp_time < $curl_time) $lftp_time else $curl_time" | bc)
printf 'upload   varnel %6.2f s   lftp mirror %6.2f s   curl per file %6.2f s\n' "$ours" "$lftp_time" "$curl_time"
printf 'upload   varnel / faster other = %.2f (target <= 1.00)\n' "$(echo "$ours / $best" | bc -l)"

fresh_device 127.0.0.3
ours_latent=$(ours_upload 127.0.0.3)
ours_commands=$(per_file)
fresh_device 127.0.0.3
lftp_latent=$(lftp_upload 127.0.0.3)
lftp_commands=$(per_file)
printf 'latency 10 ms  varnel %6.2f s, %s commands per file   lftp mirror %6.2f s, %s commands per file\n' \
  "$ours_latent" "$ours_commands" "$lftp_latent" "$lftp_commands"
printf 'latency 10 ms  varnel / lftp mirror = %.2f (target <= 1.00)\n' \
  "$(echo "$ours_latent / $lftp_latent" | bc -l)"

addresses=$(for i in $(seq 2 51); do echo "127.0.0.$i"; done)
probe=$("$bench" probe $addresses)
start=$(now)
fping -q -c1 -t1000 $addresses 2>/dev/null || true
fping_time=$(echo "$(now) - $start" | bc)
printf 'probe    varnel %6.3f s (%s answered)   fping %6.3f s\n' "${probe% *}" "${probe#* }" "$fping_time"
printf 'probe    varnel / fping = %.2f (target <= 2.00)\n' "$(echo "${probe% *} / $fping_time" | bc -l)"
