#!/usr/bin/env bash
# Usage: man_page_lists_help.sh PROGRAM PAGE
# Every command, option and assignment key that PROGRAM's --help (and each
# command's --help) lists must appear in its man page PAGE. The page may say
# more than --help does, never less. Exit 77 (skipped) without man.
set -euo pipefail
program=$1
page=$2
command -v man >/dev/null || exit 77

# The rendered page on long lines, without bold and underline, so that a key
# such as char.C.KEY=N reads as one word whatever the roff fonts around it.
text=$(MANWIDTH=1000 LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | sed 's/.\x08//g')

help=$("$program" --help)
all=$help
# Commands: the first word of each line in the "Commands:" block.
commands=$(sed -n '/^Commands:/,/^$/{/^  [a-z]/{s/^  \([a-z-]*\).*/\1/;p}}' <<<"$help" | sort -u)
for c in $commands; do all+=$'\n'$("$program" "$c" --help); done

terms=$commands
terms+=$'\n'$(grep -o -- '--[a-z][a-z-]*' <<<"$all" | sort -u || true)
# Assignments: "  KEY=..." lines, the status and equipment keys indented under
# them, the skill operations and the words complete= takes.
terms+=$'\n'$(sed -n 's/^  \([a-z][a-zA-Z.*]*\)=.*/\1=/p' <<<"$all")
terms+=$'\n'$(sed -n 's/^      \([a-z_]\{2,\}\) .*/\1/p' <<<"$all")
terms+=$'\n'$(sed -n 's/^ \{27\}\([a-z-]\{2,\}\)  .*/\1/p' <<<"$all")
terms+=$'\n'$(grep -o 'any of [a-z,]*' <<<"$all" | sed 's/^any of //' | tr ',' '\n' || true)

missing=()
while IFS= read -r term; do
  [ -n "$term" ] || continue
  # A key ends in "=" and runs on into its value (money=N); everything
  # else is a word of its own (--slot is not --slots).
  if [[ $term == *= ]]; then
    grep -qF -- "$term" <<<"$text" || missing+=("$term")
  else
    grep -qwF -- "$term" <<<"$text" || missing+=("$term")
  fi
done < <(sort -u <<<"$terms")
if [ ${#missing[@]} -gt 0 ]; then
  echo "$(basename "$page") lacks what --help lists: ${missing[*]}"
  exit 1
fi
echo "$(basename "$page") names all $(sort -u <<<"$terms" | grep -c .) commands, options and keys of --help"
