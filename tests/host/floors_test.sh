#!/usr/bin/env bash
# Every #include of the host's sources against its floors: a file includes its
# own library's files, the libraries of lower floors and the module's contract
# (module/), nothing else; so no include runs back up and none goes round in
# a circle. Libraries on one floor do not include one another.
#   floors_test.sh SOURCE_ROOT FLOORS
# FLOORS has a line a library, "FLOOR LIBRARY FOLDER SOURCE ...", its folder
# and sources relative to SOURCE_ROOT (the build writes it from the table in
# host/CMakeLists.txt). A header belongs to the library with a source of its
# name in its folder, else to the folder's lowest library.
set -uo pipefail
root=$1 floors=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

declare -A floor_of owner first_of_folder
while read -r floor library folder sources; do
  [ -n "$floor" ] || continue
  floor_of[$library]=$floor
  if [ -z "${first_of_folder[$folder]:-}" ] || [ "$floor" -lt "${floor_of[${first_of_folder[$folder]}]}" ]; then
    first_of_folder[$folder]=$library
  fi
  for source in $sources; do
    owner[$folder/$source]=$library
    owner[$folder/${source%.*}.h]=$library
  done
done <"$floors"
[ ${#floor_of[@]} -gt 0 ] || { echo "FAIL: no libraries in $floors"; exit 1; }

library_of() {  # the library a file of the tree belongs to, or nothing
  local file=$1
  if [ -n "${owner[$file]:-}" ]; then
    echo "${owner[$file]}"
  elif [[ $file == *.h ]]; then
    echo "${first_of_folder[$(dirname "$file")]:-}"
  fi
}

files=0 includes=0
while IFS= read -r file; do
  files=$((files + 1))
  library=$(library_of "$file")
  if [ -z "$library" ]; then
    fail "$file is in no library of the floors"
    continue
  fi
  while IFS=: read -r line included; do
    includes=$((includes + 1))
    case $included in
      module/*) continue ;;
      host/*) ;;
      *)
        fail "$file:$line ($library) includes $included: the host builds on module/ alone, as a second witness of the module"
        continue
        ;;
    esac
    if [ ! -f "$root/$included" ]; then
      fail "$file:$line includes $included, which is not there"
      continue
    fi
    target=$(library_of "$included")
    if [ -z "$target" ]; then
      fail "$file:$line includes $included, which is in no library of the floors"
    elif [ "$target" != "$library" ] && [ "${floor_of[$target]}" -ge "${floor_of[$library]}" ]; then
      fail "$file:$line ($library, floor ${floor_of[$library]}) includes $included of $target, floor ${floor_of[$target]}: a file includes only the floors below its own"
    fi
  done < <(grep -noE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$root/$file" | sed -E 's/^([0-9]+):.*"([^"]+)"$/\1:\2/')
done < <(cd "$root" && find host -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

[ "$files" -gt 0 ] || fail "no sources under $root/host"
[ "$failures" -eq 0 ] || exit 1
echo "ok: $files files, $includes includes, each on or below its library's floor"
