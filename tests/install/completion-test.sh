#!/usr/bin/env bash
# Checks the bash completion of varnelctl against the program's own help:
# every command, action and option it lists completes, and arguments complete
# the files of their kind.
# Usage: completion-test.sh COMPLETION_FILE VARNELCTL
set -uo pipefail
completion=$1
program=$(realpath "$2")
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# The completions of the last word of a command line, sorted, one a line.
complete_words() {
  COMP_WORDS=("$program" "$@")
  COMP_CWORD=$#
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _varnelctl varnelctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect() {  # expect "WORDS..." "EXPECTED..." for one completion
  local -a typed
  read -r -a typed <<<"$1"
  [[ $1 == *" " || -z $1 ]] && typed+=("")
  local got
  got=$(complete_words "${typed[@]}" | tr '\n' ' ')
  [ "$got" = "$2 " ] || fail "varnelctl $1<TAB> gave '$got', not '$2 '"
}
# The names a section of a help text lists.
names() { awk -v s="$1:" '$0 == s { on = 1; next } /^[^ ]/ { on = 0 } on && /^  [^ ]/ { print $1 }'; }

# Every command and action with every option of its help; an action follows
# its command's arguments.
commands=$("$program" --help | names Subcommands)
expect "" "$(sort <<<"$commands" | tr '\n' ' ' | sed 's/ $//')"
for command in $commands; do
  for path in "$command" $("$program" "$command" --help | names Subcommands | sed "s/^/$command x /"); do
    read -r -a words <<<"$path"
    options=$("$program" "${words[@]}" --help | names Options | tr ',' '\n')
    offered=$(complete_words "${words[@]}" -)
    for option in $options; do
      grep -qxF -- "$option" <<<"$offered" || fail "varnelctl $path: $option does not complete"
    done
  done
done

# Arguments and option values complete the files of their kind.
cd "$(mktemp -d)" || exit 1
touch north.vgl SOUTH.VGL Addrbook.cpe rows.csv notes.txt
mkdir firmware
expect "check " "SOUTH.VGL firmware north.vgl"
expect "upgrade north.vgl --address-book " "Addrbook.cpe firmware"
expect "upgrade north.vgl --firmware " "firmware"
expect "upgrade north.vgl --jobs " ""
expect "addressbook " "Addrbook.cpe firmware"
expect "addressbook Addrbook.cpe " "diff export import show"
expect "devices north.vgl " "add export import list remove set"
expect "devices north.vgl import " "firmware rows.csv"
expect "download 127.0.0.2 -o " "Addrbook.cpe SOUTH.VGL firmware north.vgl notes.txt rows.csv"
expect "backup north.vgl --to " "firmware"
rm -rf "$PWD"
exit "$failed"
