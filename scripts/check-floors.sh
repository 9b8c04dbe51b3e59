#!/usr/bin/env bash
# Checks that no source file includes a header of a higher floor. The floors,
# from the bottom, are the line "Floors, from the bottom: ..." of
# docs/ARCHITECTURE.md; a folder may include headers of its own floor and of
# the floors below it. Tests are not checked (they stand above everything).
# Prints every include that runs up and exits with 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

line=$(grep -m1 '^Floors, from the bottom:' docs/ARCHITECTURE.md || true)
if [ -z "$line" ]; then
  echo "check-floors: docs/ARCHITECTURE.md has no line \"Floors, from the bottom: ...\"" >&2
  exit 1
fi
# "Floors, from the bottom: `host`, `core`, ... ." -> host core ...
floors=$(echo "${line#*:}" | tr -d '`.,' | xargs)

for folder in $floors; do
  if [ ! -d "$folder" ]; then
    echo "check-floors: the floor \"$folder\" named in docs/ARCHITECTURE.md is not a folder" >&2
    exit 1
  fi
done

# One pass over every include of every floor's sources: "file:line:folder".
bad=0
report=$(
  for folder in $floors; do
    grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$folder" \
      --include='*.cpp' --include='*.h' --include='*.inc' || true
  done | awk -v order="$floors" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) floor[names[i]] = i }
    {
      file = $0; sub(/:.*/, "", file)
      rest = $0; sub(/^[^:]*:/, "", rest); lineno = rest; sub(/:.*/, "", lineno)
      split(file, parts, "/"); from = parts[1]
      target = $0; sub(/^[^"]*"/, "", target); sub(/\/.*/, "", target)
      if ((target in floor) && floor[target] > floor[from])
        printf "%s:%s: includes %s/ (floor %d) from %s/ (floor %d)\n", file, lineno, target, floor[target], from, floor[from]
    }')
if [ -n "$report" ]; then
  echo "$report"
  bad=1
fi

if [ "$bad" -ne 0 ]; then
  echo "check-floors: includes run from a lower floor to a higher one (floors: $floors)" >&2
  exit 1
fi
echo "check-floors: no include runs up ($floors)"
