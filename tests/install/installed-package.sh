#!/usr/bin/env bash
# Proves the Debian package as a user meets it: builds it from BUILD_DIR,
# installs it with apt-get and checks the capabilities, the manual pages, the
# completion, `varnelctl --version`, a `check` by an unprivileged user with
# net.ipv4.ping_group_range closed, the ping relay as that user (its replies and
# its pace), the installed windows driven by that user
# through an Upgrade list over the accessibility bus of a session of its own,
# help found, lintian, desktop-file-validate and appstreamcli; then removes the
# package and checks that nothing of it stays.
#
# Installing is machine-wide: run it as root where that is fine (CI). The
# simulated device lives in the network namespace NETNS (default
# varnel-package), made and removed here unless it exists already.
# Usage: installed-package.sh BUILD_DIR [NETNS]
set -euo pipefail
build=$(realpath "$1")
netns=${2:-varnel-package}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
here=$source_dir/tests/install

work=$(mktemp -d)
chmod 755 "$work"
made_netns=
device=
cleanup() {
  [ -z "$device" ] || kill "$device" 2>/dev/null || true
  [ -z "$made_netns" ] || ip netns delete "$netns"
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../support/steps.sh
source "$source_dir/tests/support/steps.sh"

step "package"
rm -f "$build"/varnel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/varnel_*.deb)
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
apt-get install -y --reinstall "$deb"

step "capabilities"
getcap /usr/bin/varnel /usr/bin/varnelctl /usr/libexec/varnel/varnel-ping-relay | tee "$work/caps"
grep -qx '/usr/bin/varnelctl cap_net_raw=ep' "$work/caps" || fail "varnelctl has no cap_net_raw"
grep -qx '/usr/libexec/varnel/varnel-ping-relay cap_net_raw=ep' "$work/caps" ||
  fail "the ping relay has no cap_net_raw"
! grep -q '^/usr/bin/varnel ' "$work/caps" || fail "the windows hold a capability"

step "manual pages and completion"
for page in varnel varnelctl; do
  man -P cat "$page" >/dev/null || fail "man $page"
done
"$here/completion-test.sh" /usr/share/bash-completion/completions/varnelctl /usr/bin/varnelctl

step "an unprivileged user: the file types; a check with ping_group_range closed"
if ! ip netns list | grep -qw "$netns"; then
  ip netns add "$netns"
  made_netns=1
fi
in_netns() { ip netns exec "$netns" "$@"; }
in_netns ip link set lo up
in_netns sh -c 'echo "1 0" >/proc/sys/net/ipv4/ping_group_range'
user=$work/user
mkdir -p "$user"
chown nobody:nogroup "$user"
as_user() {
  in_netns setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i HOME="$user" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
# Before the user's first start: the system's stores alone open both types in
# the tool.
touch "$user/Addrbook.cpe" "$user/north.VGL"
for pair in Addrbook.cpe:application/x-cpe-addressbook north.VGL:application/x-cpe-varnelprolist; do
  type=$(as_user xdg-mime query filetype "$user/${pair%%:*}")
  application=$(as_user xdg-mime query default "$type")
  echo "${pair%%:*}: $type, opened by $application"
  [ "$type" = "${pair#*:}" ] && [ "$application" = com.example.varnel.desktop ] ||
    fail "${pair%%:*} does not open in the tool"
done
as_user varnelctl --version | tee "$work/version"
grep -q "$(dpkg-query -W -f='${Version}' varnel)" "$work/version" || fail "varnelctl --version"

# A password that no other text of the windows holds, to look for on the bus.
password=Pw-north-7
ip netns exec "$netns" /usr/bin/python3 "$source_dir/tools/simdevices.py" --root "$work/devices" \
  "127.0.0.2,password=$password" >"$work/device.log" 2>&1 &
device=$!
for _ in $(seq 100); do
  grep -qx ready "$work/device.log" && break
  sleep 0.1
done
grep -qx ready "$work/device.log" || fail "the simulated device did not start: $(cat "$work/device.log")"

as_user env VARNEL_PASSWORD="$password" varnelctl devices "$user/north.vgl" add 127.0.0.2 --user admin
as_user varnelctl check "$user/north.vgl" || fail "varnelctl check"

step "the ping relay, for an unprivileged user"
relay=$work/relay
mkdir "$relay"
chown nobody:nogroup "$relay"
as_user /usr/bin/python3 "$here/relay-as-user.py" /usr/libexec/varnel/varnel-ping-relay "$relay" &
caller=$!
for _ in $(seq 300); do
  if [ -e "$relay/idle" ] || ! kill -0 "$caller" 2>/dev/null; then break; fi
  sleep 0.1
done
[ ! -e "$relay/idle" ] || in_netns /usr/bin/python3 "$here/relay-as-user.py" --foreign
touch "$relay/swept"
wait "$caller" || fail "the ping relay"

step "the installed windows, on the accessibility bus of their own session"
firmware=$work/firmware
mkdir -p "$firmware/Doc" "$firmware/Images"
echo "release notes" >"$firmware/Doc/notes.txt"
head -c 100000 /dev/urandom >"$firmware/Images/system.img"
echo "boot" >"$firmware/boot.bin"
chmod -R a+rX "$firmware"
driven=0
as_user dbus-run-session -- xvfb-run -a /usr/bin/python3 "$here/drive-windows.py" /usr/bin/varnel \
  "$user/north.vgl" "$firmware" "$password" >"$work/windows.log" 2>&1 || driven=$?
grep -vE '^dbus-daemon|SpiRegistry|XDG_RUNTIME_DIR' "$work/windows.log" || true
[ "$driven" = 0 ] || fail "the windows"
diff -r "$firmware" "$work/devices/127.0.0.2/RFA" || fail "the device did not get the firmware"
echo "the device holds the firmware folder"

step "lintian, desktop-file-validate, appstreamcli"
# Errors fail, and so do warnings other than those kept knowingly (lintian-kept
# says why); everything lintian says, remarks included, is shown.
lintian --fail-on error,warning --suppress-tags-from-file "$here/lintian-kept" "$deb"
lintian --display-info "$deb" || true
desktop-file-validate /usr/share/applications/com.example.varnel.desktop
appstreamcli validate --no-net /usr/share/metainfo/com.example.varnel.metainfo.xml

step "removal"
apt-get purge -y varnel
left=$(ls -d /usr/bin/varnel /usr/bin/varnelctl /usr/libexec/varnel /usr/share/varnel \
  /usr/share/doc/varnel /usr/share/mime/packages/varnel.xml 2>/dev/null || true)
[ -z "$left" ] || fail "left after removal: $left"
if grep -q cpe-addressbook /usr/share/mime/globs2; then
  fail "the system's MIME cache still knows the types"
fi
echo "removed"
