#!/usr/bin/env bash
# Fails when a source file includes a header of a layer it must not use, or
# when the layers that also build for WebAssembly use Qt or the file system.
#
#   include_direction.sh SRC_DIR
#
# A layer may use itself and what its row lists; nothing else.
set -u
src=${1:?usage: include_direction.sh SRC_DIR}
declare -A may=(
  [format]="format"
  [fields]="format fields"
  [texts]="texts"
  [storage]="format fields storage"
  [controls]="format fields texts controls"
  [app]="format fields storage texts controls app kestrow"
  [cli]="format fields storage cli kestrow"
  [web]="format fields texts web"
)
# Headers the portable layers never include: Qt, POSIX files and processes,
# the C++ file streams and file system.
portable="format fields texts"
forbidden='^(Q[A-Za-z]*|unistd\.h|fcntl\.h|sys/.*|dirent\.h|fstream|filesystem|cstdio|stdio\.h)$'

status=0
for dir in "$src"/*/; do
  layer=$(basename "$dir")
  allowed=${may[$layer]:-}
  if [ -z "$allowed" ]; then
    echo "src/$layer: a folder that is no layer; add it to ${BASH_SOURCE[0]##*/}"
    status=1
    continue
  fi
  while IFS= read -r file; do
    rel=${file#"$src"/}
    while IFS= read -r inc; do
      top=${inc%%/*}
      [ "$top" = "$inc" ] && continue  # a header beside the file or from a test folder
      case " $allowed " in *" $top "*) ;; *)
        echo "src/$rel includes \"$inc\": $layer may use only: $allowed"
        status=1 ;;
      esac
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    case " $portable " in *" $layer "*)
      while IFS= read -r inc; do
        if [[ $inc =~ $forbidden ]]; then
          echo "src/$rel includes <$inc>: $layer builds for the browser too and uses neither Qt nor the file system"
          status=1
        fi
      done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file")
    ;; esac
  # npm's packages (the Node.js package brings its own headers) are not ours.
  done < <(find "$dir" -name node_modules -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print)
done
[ $status -eq 0 ] && echo "every include points down"
exit $status
