#!/usr/bin/env bash
# Usage: bash_completion_test.sh COMPLETION KESTROW_SAVE SAVE
# Sources the bash completion of kestrow-save, sets COMP_WORDS and
# COMP_CWORD as bash does for a table of command lines, calls the completion
# function and compares COMPREPLY. The assignment keys expected come from the
# tool's own `set --help`, and the version numbers from its own `history` of
# a copy of SAVE, so that the completion stays in step with the tool.
set -euo pipefail
completion=$1
tool=$2
save=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" "$work/files/sub" "$work/bin"
touch "$work/files/"{B.DSV,c.nsd,d.txt,p.json}
# Twelve versions of a.sav, in a store of the test's own, for the real
# `history` that restore's completion asks.
export XDG_STATE_HOME=$work/state
cp "$save" "$work/files/a.sav"
for ((i = 1; i <= 12; i++)); do
  "$tool" set "$work/files/a.sav" "money=$i" >/dev/null
done
ln -s "$tool" "$work/bin/kestrow-save"

# What set --help lists: the keys as typed first ("money=", "char."), the
# status and equipment keys, and the size of each inventory category.
help=$("$tool" set --help)
first_keys=$(sed -n 's/^  \([a-z][a-zA-Z.*,]*\)=.*/\1/p' <<<"$help" |
  sed 's/^\([a-z]*\.\)[A-Z].*/\1/; t; s/$/=/' | sort -u | tr '\n' ' ')
record_keys=$(sed -n 's/^      \([a-z_]\{2,\}\) .*/char.3.\1=/p' <<<"$help" | sort | tr '\n' ' ')
items=$(sed -n 's/^      6  \([0-9]*\) entries.*/\1/p' <<<"$help")
item_keys="inv.6.*= $(for ((i = 0; i < items; i++)); do printf 'inv.6.%d= ' "$i"; done)"

# shellcheck source=/dev/null
source "$completion"
cd "$work/files"
export PATH="$work/bin:$PATH"

# The words bash makes of a line typed up to the cursor at its end: split at
# blanks, and at "=" into a word of its own.
complete_line() {
  local line=$1 t
  local -a words=() tokens
  read -ra tokens <<<"$line"
  for t in "${tokens[@]}"; do
    while [[ $t == *=* ]]; do
      [[ -n ${t%%=*} ]] && words+=("${t%%=*}")
      words+=("=")
      t=${t#*=}
    done
    [[ -n $t ]] && words+=("$t")
  done
  [[ $line == *" " ]] && words+=("")
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  _kestrow_save kestrow-save "${words[-1]}" "${words[-2]-}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' '
}

commands="apply check copy-slot diff dump help history info restore set"
files="B.DSV a.sav c.nsd sub"
cases=(
  "kestrow-save |$commands"
  "kestrow-save co|copy-slot"
  "kestrow-save --|--help --version"
  "kestrow-save help |${commands/help /}"
  "kestrow-save set --|--backup --help --no-history --slot"
  "kestrow-save copy-slot a.sav --|--backup --help --no-history"
  "kestrow-save restore a.sav --|--help --no-history"
  "kestrow-save check a.sav --|--help"
  "kestrow-save diff a.sav --sl|--slot --slots"
  "kestrow-save dump a.sav --slot |1 2"
  "kestrow-save info |$files"
  "kestrow-save set a|a.sav"
  "kestrow-save diff a.sav |$files"
  "kestrow-save diff a.sav --slots |"
  "kestrow-save apply a.sav |p.json sub"
  "kestrow-save copy-slot a.sav 1 |1 2"
  "kestrow-save copy-slot a.sav 1 2 |"
  "kestrow-save set a.sav |$first_keys"
  "kestrow-save set a.sav --backup --slot 2 money=5 sk|skills."
  "kestrow-save set a.sav char.1|char.1. char.10. char.11. char.12. char.13. char.14. char.15. char.16. char.17. char.18. char.19."
  "kestrow-save set a.sav char.3.|$record_keys"
  "kestrow-save set a.sav char.3.ma|char.3.max_hp= char.3.max_mp="
  "kestrow-save set a.sav inv.|inv.0. inv.1. inv.2. inv.3. inv.4. inv.5. inv.6."
  "kestrow-save set a.sav inv.6.|$(tr ' ' '\n' <<<"$item_keys" | sed '/^$/d' | sort | tr '\n' ' ')"
  "kestrow-save set a.sav inv.7.|"
  "kestrow-save set a.sav skills.3=|forget learn-all master"
  "kestrow-save set a.sav skills.3=l|learn-all"
  "kestrow-save set a.sav complete=|costumes events skills units"
  "kestrow-save set a.sav complete=units,e|units,events"
  "kestrow-save set a.sav complete=units,events,|units,events,costumes units,events,skills"
  "kestrow-save set a.sav money=|"
  "kestrow-save restore a.sav |1 10 11 12 2 3 4 5 6 7 8 9"
  "kestrow-save restore a.sav --no-history 1|1 10 11 12"
  "kestrow-save restore other.sav |"
)

failed=0
for row in "${cases[@]}"; do
  line=${row%%|*}
  expected=${row#*|}
  expected=${expected%% }
  got=$(complete_line "$line")
  got=${got%% }
  if [[ $got != "$expected" ]]; then
    printf 'FAIL: "%s"\n  expected: %s\n  got:      %s\n' "$line" "$expected" "$got"
    failed=1
  fi
done
[[ $failed -eq 0 ]] && echo "all ${#cases[@]} command lines complete as expected"
exit $failed
