#!/usr/bin/env bash
# The Windows build under Wine on Xvfb, in a fresh Wine prefix, as root: the
# core and window tests through ctest, varnelctl.exe against a simulated device
# (check, a firmware upgrade compared on the device, a download, backup
# histories read back by git, the help's words), the installer run silently
# with its Start-menu entry and registry keys checked, the launcher registering
# both file types, and the uninstaller leaving nothing of its own.
# Runs in a network namespace of its own (loopback only).
# Usage: wine-tests.sh BUILD_DIR (the build folder of tools/build-windows)
set -euo pipefail
if [ -z "${VARNEL_WINE_NETNS:-}" ]; then
  exec env VARNEL_WINE_NETNS=1 unshare -n -- "$0" "$@"
fi
ip link set lo up
build=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(varnel VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../support/steps.sh
source "$source_dir/tests/support/steps.sh"
passed=0
pass() {
  echo "ok: $*"
  passed=$((passed + 1))
}

step "Xvfb and a fresh Wine prefix"
Xvfb :71 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=:71
wineboot --init >/dev/null 2>&1
wineserver -w
# A crash ends the program at once instead of waiting in Wine's debugger.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d "" /f \
  >/dev/null 2>&1
user_dir=$WINEPREFIX/drive_c/users/$(id -un)

step "core and window tests"
ctest --test-dir "$build" --output-on-failure -L 'core|gui'

step "varnelctl.exe against a simulated device"
devices=$work/devices
/usr/bin/python3 "$source_dir/tools/simdevices.py" --root "$devices" 127.0.9.2 >"$work/sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q ready "$work/sim.log" && break; sleep 0.1; done
grep -q ready "$work/sim.log" || fail "the simulated device did not start"
ctl() { wine "$build/varnel-$version-win64/varnelctl.exe" "$@"; }
printf '127.0.9.2,admin,admin\n' >"$work/list.csv"
ctl devices 'Z:'"$work/list.vgl" import 'Z:'"$work/list.csv" >/dev/null
ctl check 'Z:'"$work/list.vgl" | tee "$work/check.txt"
grep -q "127.0.9.2" "$work/check.txt" || fail "check did not list the device"
pass "check"
# A path from the root of the current drive (Z: here), written with forward slashes.
ctl check "$work/list.vgl" >/dev/null || fail "check refused a path starting with /"
pass "a path starting with /"
# The help in Windows words: %VARIABLES%, cmd.exe, Ctrl-C and Windows paths.
for command in "" check upgrade download backup devices addressbook; do
  # shellcheck disable=SC2086
  ctl $command --help
done | tr -d '\r' >"$work/help.txt"
for word in %VARNEL_PASSWORD% %VARNEL_HELD_LIST% cmd.exe Ctrl-Break 'D:\Varnel\north'; do
  grep -qF "$word" "$work/help.txt" || fail "the help does not say $word"
done
! grep -nE '\$VARNEL|/bin/sh|SIG[A-Z]+|/srv/|/var/lib|\{[A-Z_]+\}' "$work/help.txt" ||
  fail "the help speaks of another system"
pass "the help in Windows words"
firmware=$work/firmware
mkdir -p "$firmware/Doc" "$firmware/Images"
head -c 300000 /dev/urandom >"$firmware/Images/boot.img"
printf 'release notes\r\n' >"$firmware/Doc/notes.txt"
printf 'top\n' >"$firmware/version.txt"
ctl upgrade 'Z:'"$work/list.vgl" --firmware 'Z:'"$firmware"
diff -r "$firmware" "$devices/127.0.9.2/RFA" || fail "the device does not hold the firmware folder"
pass "firmware upgrade, compared on the device"
# A book as the editor writes it: a download keeps nothing else.
printf 'kind,address,port,telephone\ngateway,10.0.0.1,5060,\nrecord,10.0.0.2,5060,100\n' \
  >"$work/download.csv"
ctl addressbook 'Z:'"$devices/127.0.9.2/RFA/Addrbook.cpe" import 'Z:'"$work/download.csv"
VARNEL_PASSWORD=admin ctl download 127.0.9.2 --user admin -o 'Z:'"$work/Addrbook.cpe"
cmp "$devices/127.0.9.2/RFA/Addrbook.cpe" "$work/Addrbook.cpe" || fail "the download differs"
pass "download"

step "backup histories (libgit2) under Wine"
# Two nights: the device's book changes between them. git reads what
# varnelctl.exe committed, and addressbook diff reads the history back.
history=$work/history
night() {
  printf 'kind,address,port,telephone\ngateway,10.0.0.1,5060,\nrecord,10.0.0.2,5060,%s\n' "$1" \
    >"$work/book.csv"
  ctl addressbook 'Z:'"$work/book.cpe" import 'Z:'"$work/book.csv"
  cp "$work/book.cpe" "$devices/127.0.9.2/RFA/Addrbook.cpe"
  ctl backup 'Z:'"$work/list.vgl" --to 'Z:'"$history" --git >/dev/null
}
night 100
night 200
[ "$(git -C "$history" rev-list --count HEAD)" = 2 ] || fail "the history does not hold two commits"
git -C "$history" show HEAD:127.0.9.2.cpe | cmp - "$work/book.cpe" ||
  fail "the last commit does not hold the device's book"
git -C "$history" fsck --strict >/dev/null 2>&1 || fail "git finds the history damaged"
status=0
ctl addressbook diff 127.0.9.2@HEAD~1 127.0.9.2@HEAD --history 'Z:'"$history" >"$work/diff.txt" ||
  status=$?
[ "$status" = 1 ] && grep -q 200 "$work/diff.txt" || fail "addressbook diff did not show the change"
pass "backup --git and addressbook diff --history"

step "the installer, silently"
# The dialog-state test above cleans its values but not the key Qt made for
# them; from here on only the installed program runs.
wine reg delete 'HKCU\Software\QtProject' /f >/dev/null 2>&1 || true
wine "$build/varnel-$version-setup.exe" /S
wineserver -w
installed=$user_dir/AppData/Local/Programs/Varnel
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Varnel.lnk"
[ -f "$installed/varnel.exe" ] && [ -f "$installed/platforms/qwindows.dll" ] ||
  fail "the programs are not installed"
[ -f "$shortcut" ] || fail "no Start-menu entry"
classes='HKCU\Software\Classes'
key() { wine reg query "$@" 2>/dev/null | tr -d '\r'; }
key "$classes\\.cpe" /ve | grep -q "CPE.AddressBook" || fail ".cpe is not registered"
key "$classes\\.vgl" /ve | grep -q "CPE.VarnelProList" || fail ".vgl is not registered"
key 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnel' /v UninstallString |
  grep -q uninstall.exe || fail "no uninstall entry"
pass "installed: files, Start-menu entry, file types, uninstall entry"

step "the launcher registers both file types"
wine reg delete "$classes\\.cpe" /f >/dev/null 2>&1
wine reg delete "$classes\\CPE.AddressBook" /f >/dev/null 2>&1
wine "$installed/varnel.exe" >/dev/null 2>&1 &
launcher=$!
pids+=($launcher)
shown=
for _ in $(seq 150); do
  # The launcher's window: captioned "Varnel Pro", of the class Wine names after the program.
  if xwininfo -root -tree 2>/dev/null | grep -q '"Varnel Pro": ("varnel.exe"'; then
    shown=1
    break
  fi
  sleep 0.2
done
[ -n "$shown" ] || fail "the launcher did not appear"
program='C:\users\'"$(id -un)"'\AppData\Local\Programs\Varnel\varnel.exe'
key "$classes\\.cpe" /ve | grep -q "CPE.AddressBook" || fail "the launcher did not register .cpe"
key "$classes\\CPE.AddressBook\\shell\\open\\command" /ve | grep -qiF "$program \"%1\"" ||
  fail "the .cpe open command is not the launcher's"
key "$classes\\CPE.AddressBook\\DefaultIcon" /ve | grep -qiF "$program,1" || fail "no .cpe icon"
key "$classes\\CPE.VarnelProList\\DefaultIcon" /ve | grep -qiF "$program,3" || fail "no .vgl icon"
kill "$launcher"
wineserver -w
pass "the launcher appeared and registered both file types"

step "the uninstaller"
# A portable copy elsewhere has taken .vgl for itself since: that type stays.
portable='Z:\portable\varnel.exe "%1"'
wine reg add "$classes\\CPE.VarnelProList\\shell\\open\\command" /ve /d "$portable" /f >/dev/null 2>&1
wine "$installed/uninstall.exe" /S
wineserver -w
[ ! -e "$installed" ] || { find "$installed"; fail "files are left"; }
[ ! -e "$shortcut" ] || fail "the Start-menu entry is left"
for left in .cpe CPE.AddressBook; do
  ! key "$classes\\$left" >/dev/null || fail "$left is left in the registry"
done
key "$classes\\.vgl" /ve | grep -q "CPE.VarnelProList" &&
  key "$classes\\CPE.VarnelProList\\shell\\open\\command" /ve | grep -qF "$portable" ||
  fail "the uninstaller removed the portable copy's .vgl"
! key 'HKCU\Software\QtProject' >/dev/null || fail "Qt's settings are in the registry"
! key 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnel' >/dev/null ||
  fail "the uninstall entry is left"
pass "uninstalled: nothing left but the portable copy's file type"

echo
echo "wine: $passed passed, 0 failed"
