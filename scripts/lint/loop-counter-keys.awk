# Prints FILE:LINE:TEXT for each line that passes the counter of an enclosing
# counting loop ("for (T i = ...; ...; ...)") to a read by key of a list
# (ZvCabArrayCabUnderKey, ZvCabArrayStringUnderKey): a count from 0 ends at
# the first missing key. Braces are counted per line; a loop without braces
# covers its head line and the next one. Used by scripts/lint.sh (rule 20).
function counterOf(line,   s) {
  if (match(line, /for \((const )?[A-Za-z0-9_:]+ [A-Za-z_][A-Za-z0-9_]* = [^;]*;/) == 0) return ""
  s = substr(line, RSTART + 5, RLENGTH - 5)
  sub(/^const /, "", s)
  sub(/^[A-Za-z0-9_:]+ /, "", s)
  sub(/ = .*/, "", s)
  return s
}
FNR == 1 { n = 0; depth = 0 }
{
  c = counterOf($0)
  if (c != "") { n++; name[n] = c; at[n] = depth; start[n] = FNR; braced[n] = 0 }
  for (k = 1; k <= n; k++)
    if ($0 ~ ("UnderKey\\([^;]*, *" name[k] " *\\)")) { print FILENAME ":" FNR ":" $0; break }
  line = $0
  depth += gsub(/\{/, "", line) - gsub(/\}/, "", line)
  while (n > 0) {
    if (depth > at[n]) { braced[n] = 1; break }
    if (!braced[n] && FNR == start[n]) break
    n--
  }
}
