#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop reads
# from it: every file in its place, valid desktop entry, metadata and manual
# pages, file types that agree with the program's own per-user registration,
# and programs that find their help and relay relative to themselves.
# Usage: installed-tree.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

for file in bin/varnel bin/varnelctl libexec/varnel/varnel-ping-relay share/varnel/varnel.html \
  share/applications/com.example.varnel.desktop share/metainfo/com.example.varnel.metainfo.xml \
  share/mime/packages/varnel.xml share/icons/hicolor/scalable/apps/com.example.varnel.svg \
  share/icons/hicolor/scalable/mimetypes/application-x-cpe-addressbook.svg \
  share/icons/hicolor/scalable/mimetypes/application-x-cpe-varnelprolist.svg \
  share/man/man1/varnel.1.gz share/man/man1/varnelctl.1.gz share/bash-completion/completions/varnelctl \
  share/doc/varnel/copyright share/doc/varnel/changelog.gz; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
for program in bin/varnel bin/varnelctl libexec/varnel/varnel-ping-relay; do
  if readelf -d "$prefix/$program" | grep -qE 'RPATH|RUNPATH'; then
    fail "$program keeps a library path of the build"
  fi
done

desktop-file-validate "$share/applications/com.example.varnel.desktop" || fail "desktop entry"
appstreamcli validate --no-net --explain "$share/metainfo/com.example.varnel.metainfo.xml" >&2 ||
  fail "AppStream metadata"
for page in "$share"/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# The manual page and the completion of varnelctl know every command, action
# and option of its help.
manual=$(MANWIDTH=200 man -l "$share/man/man1/varnelctl.1.gz" 2>/dev/null)
names() { awk -v s="$1:" '$0 == s { on = 1; next } /^[^ ]/ { on = 0 } on && /^  [^ ]/ { print $1 }'; }
for command in $("$prefix/bin/varnelctl" --help | names Subcommands); do
  grep -qE "^ +$command\$" <<<"$manual" || fail "varnelctl.1 has no section for $command"
  for path in "$command" $("$prefix/bin/varnelctl" "$command" --help | names Subcommands | sed "s/^/$command x /"); do
    read -r -a words <<<"$path"
    for option in $("$prefix/bin/varnelctl" "${words[@]}" --help | names Options | tr ',' ' '); do
      grep -qF -- "$option" <<<"$manual" || fail "varnelctl.1 does not name $option of $path"
    done
  done
done
"$(dirname "$0")/completion-test.sh" "$share/bash-completion/completions/varnelctl" \
  "$prefix/bin/varnelctl" || fail "completion of varnelctl"

# The installed program registers the types for its user when started without
# a file; both registrations must name the same types, globs and icons.
user=$work/user
mkdir -p "$user"
XDG_DATA_HOME=$user/data XDG_CONFIG_HOME=$user/config HOME=$user QT_QPA_PLATFORM=offscreen \
  "$prefix/bin/varnel" &
varnel=$!
for _ in $(seq 100); do
  # The default applications are written last, after package, entry and icon.
  [ "$(grep -c '^application/' "$user/config/mimeapps.list" 2>/dev/null)" = 2 ] && break
  sleep 0.1
done
kill "$varnel"
wait "$varnel" 2>/dev/null || true

/usr/bin/python3 - "$share" "$user/data" <<'PYTHON' || fail "the system and per-user file types differ"
import configparser, pathlib, sys
import xml.etree.ElementTree as ET

ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
def types(folder):
    found = {}
    for package in sorted(pathlib.Path(folder, "mime/packages").glob("*.xml")):
        for t in ET.parse(package).getroot().findall("m:mime-type", ns):
            icon = t.find("m:icon", ns)
            found[t.get("type")] = (sorted((g.get("pattern"), g.get("weight", "50"))
                                           for g in t.findall("m:glob", ns)),
                                    icon.get("name") if icon is not None else None)
    return found

system, user = types(sys.argv[1]), types(sys.argv[2])
print("system:", system, "\nuser:  ", user, file=sys.stderr)
entry = configparser.ConfigParser(interpolation=None)
entry.read(pathlib.Path(sys.argv[1], "applications/com.example.varnel.desktop"))
listed = sorted(filter(None, entry["Desktop Entry"]["MimeType"].split(";")))
def picture(folder, icon):
    return pathlib.Path(folder, "icons/hicolor/scalable/mimetypes", icon + ".svg").read_bytes()
same_pictures = all(picture(sys.argv[1], system[t][1]) == picture(sys.argv[2], user[t][1])
                    for t in system if t in user)
ok = system == user and listed == sorted(system) and same_pictures
sys.exit(0 if ok else 1)
PYTHON

# Both file types are recognised from the system's database alone.
update-mime-database "$share/mime"
touch "$work/Addrbook.cpe" "$work/north.VGL"
for pair in Addrbook.cpe:application/x-cpe-addressbook north.VGL:application/x-cpe-varnelprolist; do
  type=$(XDG_DATA_HOME=$work/none XDG_DATA_DIRS=$share xdg-mime query filetype "$work/${pair%%:*}")
  [ "$type" = "${pair#*:}" ] || fail "${pair%%:*} is $type"
done

exit "$failed"
