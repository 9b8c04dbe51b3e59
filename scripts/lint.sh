#!/usr/bin/env bash
# Fast checks of the source tree, run by scripts/test.sh before the build
# (a few seconds). Each failure names the file and says what to do.
#   - No comment, test, script or file name cites the design papers or a
#     numbered section of them (the patterns are in scripts/lint/citation-*.txt):
#     code says what it does and why in its own words.
#   - No file defines its own copy of the message helper Msg(): call
#     GetSystemMessage from core/messages/MessageTable.h (tests: Msg from
#     tests/pdf/PdfTestSupport.h).
#   - No file defines its own element builder for a dialog description (a
#     Text, Button, Radio, CheckBox, Group... taking the SZvCtlDialog*): use
#     dialogs/ZvCtlBuild.h, the one module that defines them.
#   - No code outside core/xml, core/persist and the tests names the limits
#     of a stored form: it measures and refuses through
#     core/xml/ZvCabFormLimits.h, the one limit the reader enforces.
#   - The C++ files are as clang-format (.clang-format) leaves them, when
#     the clang-format release the tree is formatted with is installed.
# With --tidy it also runs clang-tidy (.clang-tidy) on the C++ files changed
# against the merge base with main, using build-asan's compile commands; that
# takes several seconds a file, so it is not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

failed=0
fail() {
  echo "lint: $*" >&2
  failed=1
}

# Tracked and new files, not the build folders or the lint lists themselves.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files --cached --others --exclude-standard | grep -vE '^(build[^/]*|scripts/lint)/' || true)
else
  files=$(find . -type f -not -path './.*' | sed 's|^\./||' | grep -vE '^(build[^/]*|output|scripts/lint)/' || true)
fi

# 1. The design papers are not cited outside the issues and briefs.
sources=$(echo "$files" | grep -E '\.(cpp|h|inc|txt|md|sh|py|cmake|xml|json)$|CMakeLists\.txt$' || true)
hits=$( (echo "$sources" | xargs -d '\n' grep -nIE -f scripts/lint/citation-patterns.txt -- ;
         echo "$sources" | xargs -d '\n' grep -nIEi -f scripts/lint/citation-patterns-anycase.txt -- ) 2>/dev/null || true)
if [ -n "$hits" ]; then
  fail "these lines cite the design papers; say what the code does and why instead:"
  echo "$hits" >&2
fi
names=$(echo "$files" | grep -iE -f scripts/lint/citation-file-names.txt | grep -viE 'inspect|special|speck' || true)
if [ -n "$names" ]; then
  fail "these file names cite the design papers; rename them:"
  echo "$names" >&2
fi

# 2. No copy of the message helper (the tests' one, answering a string, is in
#    tests/pdf/PdfTestSupport).
copies=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vxF tests/pdf/PdfTestSupport.cpp |
         xargs -d '\n' grep -lE '^\s*(static )?(inline )?(const char\*|std::string) Msg\(const char\* key\) \{' -- 2>/dev/null || true)
for file in $copies; do
  fail "$file defines its own Msg(); call GetSystemMessage (core/messages/MessageTable.h) instead, or in a test Msg (PdfTestSupport.h)"
done

# 3. No copy of the shared dialog element builders.
builders='^\s*(static )?(inline )?SZvCtlElem\* (Text|MessageText|Message|Label|Button|PushButton|ButtonWithTip|ActionButton|EditorButton|Radio|AtomRadio|BoolRadio|IntRadio|CheckBox|Group|GroupBox|Spacer)\(SZvCtlDialog\*'
copies=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^dialogs/ZvCtlBuild\.(cpp|h)$' |
         xargs -d '\n' grep -nE "$builders" -- 2>/dev/null || true)
if [ -n "$copies" ]; then
  fail "these lines define their own dialog element builder; use dialogs/ZvCtlBuild.h instead:"
  echo "$copies" >&2
fi

# 4. The C++ files are as clang-format leaves them (.clang-format; the
#    formatter's output differs between its releases, so only the release the
#    tree was formatted with checks it).
if command -v clang-format >/dev/null 2>&1 && clang-format --version | grep -qE 'version 14\.'; then
  cpp=$(echo "$files" | grep -E '\.(cpp|h)$' || true)
  unformatted=$(echo "$cpp" | xargs -d '\n' -n 40 -P "$(nproc)" clang-format --dry-run -- 2>&1 |
                grep -oE '^[^:]+\.(cpp|h):[0-9]+' | sort -u -t: -k1,1 || true)
  if [ -n "$unformatted" ]; then
    fail "these files are not formatted (first line that differs); run clang-format -i on them:"
    echo "$unformatted" >&2
  fi
else
  echo "lint: clang-format 14 is not installed; formatting not checked"
fi

# 5. clang-tidy on the changed files, on request.
if [ "${1:-}" = "--tidy" ]; then
  base=$(git merge-base HEAD main 2>/dev/null || echo HEAD)
  changed=$(git diff --name-only --diff-filter=AM "$base" -- '*.cpp' | grep -vE '^tests/' || true)
  for file in $changed; do
    clang-tidy -p build-asan --quiet "$file" 2>/dev/null | grep -E 'warning:|error:' && failed=1
  done
fi

# 6. The limits of a stored form (the most names, bytes and nesting a settings
#    or sequences file may hold) live in core/xml/ZvCabFormLimits.h, which
#    measures forms and words the refusal; only the reader and the writer of
#    stored forms (core/xml, core/persist) and the tests name them. Any other
#    check calls ZvCabFormOverLimits or ZvCabFormNamesOverLimit, so a writer
#    can never keep a limit of its own that the next start's reader does not.
limits=$(echo "$files" | grep -E '\.(cpp|h|inc)$' | grep -vE '^(core/xml|core/persist|tests)/' |
         xargs -d '\n' grep -nE 'kZvCab(XMLMaxNewNames|XMLMaxNesting|PersistMaxFileBytes|FormLimits)\b' -- 2>/dev/null || true)
if [ -n "$limits" ]; then
  fail "these lines name a stored form's limit outside core/xml and core/persist; measure with ZvCabFormLimits.h and refuse with ZvCabFormOverLimits or ZvCabFormNamesOverLimit instead:"
  echo "$limits" >&2
fi

if [ "$failed" != 0 ]; then
  echo "lint: failed (scripts/lint.sh)" >&2
  exit 1
fi
echo "lint: passed"
