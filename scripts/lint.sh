#!/usr/bin/env bash
# Fast checks of the source tree, run by scripts/test.sh before the build
# (a few seconds). Each failure names the file and says what to do.
#   1. No comment, test, script or file name cites the design papers or a
#      numbered section of them (the patterns are in scripts/lint/citation-*.txt):
#      code says what it does and why in its own words.
#   2. No file defines its own copy of the message helper Msg(): call
#      GetSystemMessage from core/messages/MessageTable.h (tests: Msg from
#      tests/pdf/PdfTestSupport.h).
#   3. No file defines its own element builder for a dialog description (a
#      Text, Button, Radio, CheckBox, Group... taking the SZvCtlDialog*): use
#      dialogs/ZvCtlBuild.h, the one module that defines them.
#   4. No file but pdf/PageSizeLimits (and the page-size tables) formats the
#      page-size range's refusals or reads its upper end: VerifySizeOf names
#      the page in its refusal.
#   5. No file outside pdf/PageTransforms and the listed ones puts a prefix in
#      front of a page's contents: content moved in place goes through
#      TransformPageContent, which moves the page's annotations with it.
#   6. The C++ files are as clang-format (.clang-format) leaves them, when
#      the clang-format release the tree is formatted with is installed.
#   7. No walk or count over the numbered keys of a list is bounded by its
#      highest key outside core/cabinet: walk and count the keys that exist
#      with ZvCabArrayKeys and ZvCabArrayCount (core/cabinet/ZvCabStoredInput.h).
#   8. No product source writes, makes, links, renames, removes, copies or
#      changes the mode of a file by a raw call: every such path goes through
#      host/files/SafeFiles.h, whose walk of held folders is the one place that
#      asks whether another user could have put a link or folder on the way;
#      its walk (host/files/SafeFileWalk.h) is included by host/files only.
#   9. No C++ file but host/folders/HostFolders.cpp names a system data folder
#      ("/usr/local/share", "/usr/share"): HostSystemDataFolder is the one rule.
#      No C++ file closes only the modal dialog in front (activeModalWidget()
#      ... close()): a failed script ends them all with CloseRunDialogs.
#  10. No program is started outside core/platform/ZvProcess (whose
#      ZvStartProgramDetached keeps the gate that refuses starts in headless
#      runs) and the privileged helper's runner.
#  11. The optional content repairs run only through their gated entries
#      (RepairTr2InPage, RepairOPIXObjects), which leave a page they cannot read
#      as it is.
#  12. No text is cut to a fixed byte length by a raw substr or resize (it can
#      end inside a UTF-8 character): use UTF8Cut from core/text/Utf8Cut.h.
#  13. No code outside core/xml, core/persist and the tests names the limits
#      of a stored form: it measures and refuses through
#      core/xml/ZvCabFormLimits.h, the one limit the reader enforces.
#  14. No alert's icon is chosen by hand outside the host: AVAlert takes
#      MessageAlertIcon(kind), and the framework's note and error alerts go
#      through the message output.
#  15. No file but pdf/PageTransforms moves a page's annotations by a content
#      matrix itself (TransformPageAnnots): TransformPageContent moves them
#      with the content and has the document's destinations into the page
#      follow (pdf/Destinations.h).
#  16. A window's owner is set only by SetOwner (dialogs/cocoa), which makes
#      the window system take a new owner of a window on screen.
#  17. A dialog's closing button (verify, store and close) is bottom-anchored,
#      so that its row ends the window, unless its line says why not.
#  18. No path is taken into a fixed buffer outside core/files (a longer one
#      would be cut): the path conversions give the whole path as a string.
#  19. Outside core/cabinet a numbered list is read only by walking it
#      (core/cabinet/ZvCabStoredInput.h): no file includes the store's reads by
#      index (core/cabinet/ZvCabArrayIndex.h), no cabinet read takes a number
#      made into a key text, and no counting loop passes its counter to a
#      read by key (ZvCabArrayCabUnderKey); a count 0, 1, 2 ... ends at the
#      first missing key, so a list that starts at 1 or has a gap reads cut.
#  20. No number is turned into 16.16 fixed point by a bare cast of its
#      product with 65536 (a value beyond 32767 points, or NaN, wraps or is
#      undefined): FloatToFixed (pdf/Matrices.h) clamps to the range and takes
#      NaN as 0; a cast of a value clamped on its line (std::min, std::clamp)
#      is fine.
#  21. The bundle's folder (gPluginBundle) is named only where it is set and
#      by the files that make paths of it for the one reader of bundle files
#      (core/platform/ZvBundle): every file of a bundle is read there, under
#      the rule of its code.
#  22. (last) With --tidy it also runs clang-tidy (.clang-tidy) on the C++
#      files changed against the merge base with main, using build-asan's
#      compile commands; that takes several seconds a file, so it is not part
#      of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

failed=0
fail() {
  echo "lint: $*" >&2
  failed=1
}
# The lines (FILE:LINE:TEXT) of the files listed on the input, one a line,
# that match grep's extended pattern (further grep options may come first).
lines() { xargs -d '\n' grep -nE "$@" -- 2>/dev/null || true; }
# A rule's verdict: when it found something, fails with what to do and shows
# what it found.
flag() {  # FOUND MESSAGE
  if [ -n "$1" ]; then
    fail "$2"
    echo "$1" >&2
  fi
}

# Tracked and new files, not the build folders or the lint lists themselves.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files --cached --others --exclude-standard | grep -vE '^(build[^/]*|scripts/lint)/' || true)
else
  files=$(find . -type f -not -path './.*' | sed 's|^\./||' | grep -vE '^(build[^/]*|output|scripts/lint)/' || true)
fi

# 1. The design papers are not cited outside the issues and briefs.
sources=$(echo "$files" | grep -E '\.(cpp|h|inc|txt|md|sh|py|cmake|xml|json)$|CMakeLists\.txt$' || true)
hits=$(echo "$sources" | lines -I -f scripts/lint/citation-patterns.txt
       echo "$sources" | lines -Ii -f scripts/lint/citation-patterns-anycase.txt)
flag "$hits" "these lines cite the design papers; say what the code does and why instead:"
names=$(echo "$files" | grep -iE -f scripts/lint/citation-file-names.txt | grep -viE 'inspect|special|speck' || true)
flag "$names" "these file names cite the design papers; rename them:"

# 2. No copy of the message helper (the tests' one, answering a string, is in
#    tests/pdf/PdfTestSupport).
copies=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vxF tests/pdf/PdfTestSupport.cpp |
         lines -l '^\s*(static )?(inline )?(const char\*|std::string) Msg\(const char\* key\) \{')
for file in $copies; do
  fail "$file defines its own Msg(); call GetSystemMessage (core/messages/MessageTable.h) instead, or in a test Msg (PdfTestSupport.h)"
done

# 3. No copy of the shared dialog element builders.
builders='^\s*(static )?(inline )?SZvCtlElem\* (Text|MessageText|Message|Label|Button|PushButton|ButtonWithTip|ActionButton|EditorButton|Radio|AtomRadio|BoolRadio|IntRadio|CheckBox|Group|GroupBox|Spacer)\(SZvCtlDialog\*'
copies=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^dialogs/ZvCtlBuild\.(cpp|h)$' |
         lines "$builders")
flag "$copies" "these lines define their own dialog element builder; use dialogs/ZvCtlBuild.h instead:"

# 4. Size refusals name their page: only pdf/PageSizeLimits (VerifySizeOf)
#    formats the page-size range's refusals or reads the range's upper end.
sizes=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^(tests/|pdf/PageSizeLimits\.(cpp|h)$|pdf/Units\.(cpp|h)$|pdf/pagesizes/PageSizeStore\.cpp$)' |
        lines '"util\.3\.exception\.(pagesizerange|pagerange\.)|SupportsAcrobat4PageSizes\(')
flag "$sizes" "these lines check or refuse a page size themselves; call VerifySizeOf (pdf/PageSizeLimits.h) with the page instead:"

# 5. A page's content is moved only through TransformPageContent
#    (pdf/PageTransforms.h), which moves the page's annotations by the same
#    matrix. Prefixes that move nothing are allowed where listed: the page
#    merge's save/restore balancing and the previews' scratch pages.
prefixed='^(pdf/PageContents|pdf/PageTransforms)\.(cpp|h)$|^(engine/PageMerge|marking/DataMergeTextBlockPreview|pdf/memfile/PdfMemFile)\.cpp$'
hits=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^tests/' | grep -vE "$prefixed" |
       lines '\bPrefixPageContents(WithStream)?\(')
flag "$hits" "these lines put a prefix in front of a page's contents; put it with TransformPageContent (pdf/PageTransforms.h), which moves the page's annotations by its \"cm\" operators, or list the file in this rule when its prefix moves nothing:"

# 6. The C++ files are as clang-format leaves them (.clang-format; the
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

# 7. No loop or count bounded by the highest numbered key of a list outside
#    the cabinet store: a stored list may hold two items under 0 and
#    999999999, so a walk from 0 (or the lowest key) to the highest key, or a
#    count taken as the highest key plus one, runs a billion steps. The
#    highest and lowest key are the store's own (ZvCabArrayMaxKey,
#    ZvCabArrayMinKey); elsewhere ZvCabArrayLastKey names the last item only
#    to read, replace or remove it, never in a loop's head, a comparison or
#    "+ 1" (the append index is ZvCabArrayAppendIndex).
code=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^(core/cabinet|tests)/' || true)
bounds=$(echo "$code" | lines 'ZvCabArray(Max|Min)Key\(|ZvCabHighestNumericKey\('
         echo "$code" | lines '(for|while) \(.*ZvCabArrayLastKey\(|ZvCabArrayLastKey\([^;]*\) *\+ *1|[<>]=? *ZvCabArrayLastKey\(')
flag "$bounds" "these lines bound a walk or a count by the highest key of a list; walk the keys that exist with ZvCabArrayKeys, count them with ZvCabArrayCount, append at ZvCabArrayAppendIndex (core/cabinet/ZvCabStoredInput.h):"

# 8. Files are written, folders made, and files linked, renamed, removed,
#    copied or given a mode only through the safe file module
#    (host/files/SafeFiles.h: SafeFileBegin and the safe writer,
#    SafeFileOpenRegular, SafeFileMakeFolder, SafeFileCopyRegular,
#    SafeFileOpenLock, SafeFileRename, SafeFileRemove and their At forms on a
#    held folder; a picture through ScriptWritePng), whose walk holds every
#    folder open while it is checked and used. Its walk and rules
#    (host/files/SafeFileWalk.h) are the module's own: no other folder
#    includes them. Not checked: tests, build-time tools, and the privileged
#    file helper (its own walk opens every part with O_NOFOLLOW).
product=$(echo "$files" | grep -E '\.(cpp|h)$' |
          grep -vE '^(tests/|[^/]+/tools/|[^/]+/[^/]+/tools/|host/files/)' || true)
raw='(^|[^A-Za-z0-9_.>])(::|std::)?(open|openat|creat)\(.*O_(CREAT|WRONLY|RDWR|TRUNC|APPEND)|std::(ofstream|fstream)|fopen\([^;]*"[^"]*[wa+]|(^|[^A-Za-z0-9_.>])(::|std::)?(rename|renameat2?|link|linkat|symlink|symlinkat|mkdir|mkdirat|creat|unlink|unlinkat|rmdir|mkstemp|mkostemp|chmod|chown|lchown|truncate)\(|std::remove\([^,]*\)[ ;)]|(fs|filesystem)::(copy|copy_file|copy_symlink|create_directory|create_directories|create_symlink|rename|remove|remove_all|permissions|resize_file)\(|QSaveFile|QFile::(copy|rename|link|remove)|\.mkpath\(|\.mkdir\(|\.save\(QString'
hits=$(echo "$product" | lines "$raw" | grep -vE ':[0-9]+:\s*//' || true)
flag "$hits" "these lines write, make, link, rename, remove or copy a file, or change its mode, by a raw call; use host/files/SafeFiles.h (SafeFileBegin, SafeFileOpenRegular, SafeFileMakeFolder, SafeFileCopyRegular, SafeFileOpenLock, SafeFileRename, SafeFileRemove, or their At forms on a folder a walk holds) so that links and folders another user could have put there, or swapped in meanwhile, are never used:"
hits=$(echo "$product" | lines '#include "host/files/SafeFileWalk\.h"')
flag "$hits" "these lines include the safe file module's own walk; reach files through host/files/SafeFiles.h:"

# 9. One rule for the data folder of all users, and one way to end a failed
#    script's dialogs. The folder pdfhost reads for all users (and the only
#    one the installer and the privileged helper use for them) is chosen by
#    HostSystemDataFolder in host/folders/HostFolders.cpp alone: a system data
#    folder written out elsewhere would let them disagree. A failed script
#    step ends every dialog the run has open, innermost first (CloseRunDialogs
#    in host/qt/QtScript.cpp): closing only the one in front leaves the dialogs
#    below it waiting for ever.
cpp=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^tests/' || true)
hits=$(echo "$cpp" | grep -vxF host/folders/HostFolders.cpp |
       lines '"/usr/(local/)?share"' | grep -v 'systemPrefix + "/usr/' || true)
flag "$hits" "these lines name a system data folder; take HostSystemDataFolder (host/folders/HostFolders.h) instead:"
hits=$(echo "$cpp" | lines 'activeModalWidget\(\).*close\(\)')
flag "$hits" "these lines close only the dialog in front; end a failed run's dialogs with CloseRunDialogs (host/qt/QtScript.cpp):"

# 10. Programs are started only by core/platform/ZvProcess (its gate refuses
#    starts in headless runs) and core/privileged/ (the helper an install asks
#    a password for, and the helper itself); tools and tests may start their
#    own.
starts='\b(fork|vfork|posix_spawnp?|execve|execvp?|execlp?|popen)\(|(std::|::|^\s*|[=(,!]\s*)system\(|QProcess|QDesktopServices'
hits=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^(core/platform/ZvProcess\.cpp|core/privileged/|tests/|[a-z]+/tools/)' |
       lines "$starts" | grep -vE ':[0-9]+:\s*//' || true)
flag "$hits" "these lines start a program themselves; use ZvStartProgramDetached or ZvOpenWithSystem (core/platform), which refuse in headless runs:"

# 11. The optional content repairs run through their gated entries, which
#    leave what they cannot read as it is, never directly.
hits=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^(pdf/ContentWorkarounds\.(cpp|h)|tests/)' |
       lines '\b(FixTr2InPage|CloneXObjectResourcesForOPIBug)\(')
flag "$hits" "these lines run an optional repair directly; call RepairTr2InPage or RepairOPIXObjects (pdf/ContentWorkarounds.h) instead:"

# 12. Texts are cut to a byte length through UTF8Cut only: a substr from 0 to a
#    fixed length, a resize to a minimum or a resize guarded by a size check
#    can end inside a UTF-8 character, which shows as an error instead of the
#    text. A cut of bytes that are not text says so on its line
#    ("// bytes, not text"); the privileged helper links no text library and
#    cuts by hand.
rawcut='\.substr\(0, *(k[A-Z][A-Za-z0-9]*|[0-9]+)\)|\.resize\(std::min\(|if \(([a-z][A-Za-z0-9_]*)\.size\(\) > [^)]+\) \2\.resize\('
cuts=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^tests/' |
       lines "$rawcut" | grep -v '// bytes, not text' || true)
flag "$cuts" "these lines cut a text to a byte length by hand; use UTF8Cut (core/text/Utf8Cut.h), which keeps whole characters:"

# 13. The limits of a stored form (the most names, bytes and nesting a settings
#    or sequences file may hold) live in core/xml/ZvCabFormLimits.h, which
#    measures forms and words the refusal; only the reader and the writer of
#    stored forms (core/xml, core/persist) and the tests name them. Any other
#    check calls ZvCabFormOverLimits or ZvCabFormNamesOverLimit, so a writer
#    can never keep a limit of its own that the next start's reader does not.
limits=$(echo "$files" | grep -E '\.(cpp|h|inc)$' | grep -vE '^(core/xml|core/persist|tests)/' |
         lines 'kZvCab(XMLMaxNewNames|XMLMaxNesting|PersistMaxFileBytes|FormLimits)\b')
flag "$limits" "these lines name a stored form's limit outside core/xml and core/persist; measure with ZvCabFormLimits.h and refuse with ZvCabFormOverLimits or ZvCabFormNamesOverLimit instead:"

# 14. An alert's icon follows its kind through MessageAlertIcon
#    (core/messages): outside the host itself, a call of the host's alert
#    names its icon by MessageAlertIcon(kind), never by a number or an icon
#    constant, nor through the host's fixed-icon calls (AVAlertNote,
#    AVAlertConfirm: MessageHostAlert takes the kind); no framework host
#    replaces the framework's note and error alerts (they go through the
#    message output, whose alerts show the kind's icon); and the alert
#    windows are asked for with a kind (ZvCtlCocoaAlert has no default one).
icons=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^(host|tests)/' |
        lines 'AVAlert\([^M)]|AVAlert(Note|Confirm)\(|(NoteAlert|ErrorAlert)\(const char\* [a-z]+\) override|EAutoMessageType kind = ')
flag "$icons" "these lines choose an alert's icon by hand; pass MessageAlertIcon(kind) (core/messages/MessageAlertIcon.h) to AVAlert or use MessageHostAlert(kind, text), name the kind of every alert window, and leave the framework's NoteAlert and ErrorAlert to the message output:"

# 15. Annotations move with their page's content, and the destinations into
#    the page with them, only through TransformPageContent: a direct call of
#    TransformPageAnnots would leave the links, outline items and named
#    destinations into the page where the content was.
annots=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^(pdf/(PageTransforms|AnnotGeometry)\.(cpp|h)|tests/)' |
         lines '\bTransformPageAnnots\(')
flag "$annots" "these lines move a page's annotations by a matrix themselves; move the content with TransformPageContent (pdf/PageTransforms.h), which moves the annotations and the destinations into the page with it:"

# 16. A window's owner (its transient parent) is set only by SetOwner in
#    dialogs/cocoa/ZvCtlCocoaWindow.cpp: X learns a new owner only when the
#    window is shown again, which SetOwner does for a window on screen, so a
#    window re-owned by hand stays above an owner that is gone.
owners=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^tests/' | lines 'setTransientParent\(' |
         grep -vE '^dialogs/cocoa/ZvCtlCocoaWindow\.cpp:[0-9]+:  handle->setTransientParent\(ownerHandle\);$' || true)
flag "$owners" "these lines set a window's owner by hand; call SetOwner (dialogs/cocoa/ZvCtlCocoaWindow.cpp), which makes the window system take it:"

# 17. The button that verifies, stores and closes a dialog (flag 0x1) is in
#    the row that ends it, bottom-anchored (0x8000), so that the row ends the
#    window when a group or a suggested height makes the dialog taller than
#    its elements. Exceptions say so on the line: a lone button (0x200), one
#    that acts without closing (0x4: Apply, a palette's choosers), or one that
#    ends a column beside other elements ("// in its column"). The framework's
#    own code (dialogs/) keeps its rules.
closing=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^(dialogs|tests)/' | lines 'zvCtlFlag_VerifyStoreClose' |
          grep -vE 'zvCtlFlag_(BottomAnchor|LoneButton|NoAutoClose)|// in its column|:[0-9]+:\s*//|flags & zvCtlFlag_VerifyStoreClose' || true)
flag "$closing" "these lines make a dialog's closing button without anchoring it to the bottom; add zvCtlFlag_BottomAnchor (or say why not: zvCtlFlag_LoneButton, zvCtlFlag_NoAutoClose, \"// in its column\"):"

# 18. A path is never cut: outside core/files, the path of a file-name
#    object is its whole "path", and a host path object or file gives its
#    path through PathConv_ASPathName_To_Utf8Path or PathConv_ASFile_To_Utf8Path
#    (a std::string), not into a caller's buffer.
cutpaths=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^(core/files|tests)/' |
           lines 'ZvFileNameGetUtf8Name\(|PathConv_AS(PathName|File)_To_Utf8PathName\(')
flag "$cutpaths" "these lines take a path into a fixed buffer, which cuts a longer one; take name->path, or PathConv_ASPathName_To_Utf8Path / PathConv_ASFile_To_Utf8Path (core/files/ZvPathConv.h):"

# 19. Lists are walked, never counted through: the reads by index are the
#    store's own and the tests' (its header), a key is never a number made
#    text for a read, and a counting loop's counter never goes to a read by key.
listcode=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^(core/cabinet|tests)/' || true)
hits=$(echo "$listcode" | lines '#include "core/cabinet/ZvCabArrayIndex\.h"|ZvCab(Get[A-Za-z]*|Known|Remove|Detach[A-Za-z]*|Swap[A-Za-z]*)\([^,;]+, *(std::)?to_string\('
       if [ -n "$listcode" ]; then echo "$listcode" | xargs -d '\n' awk -f scripts/lint/loop-counter-keys.awk; fi)
flag "$hits" "these lines read a numbered list by counting its indexes; walk the items that exist with ZvCabArrayCabs, ZvCabArrayStrings or ZvCabArrayKeys, reach one by its place (ZvCabArrayCabAtPlace) or by a key the walk gave (core/cabinet/ZvCabStoredInput.h):"

# 20. Numbers go to 16.16 through FloatToFixed (pdf/Matrices.h), which clamps
#    to the range and takes NaN as 0: a bare cast of a product with 65536
#    wraps a value beyond 32767 points, and the cast of a value out of range is
#    undefined. A value clamped on its own line (std::min, std::clamp) may be
#    cast.
fixed=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^(pdf/Matrices\.cpp|tests/)' |
        lines 'static_cast<ASFixed>\([^;]*65536' | grep -vE 'std::(min|clamp)\(' || true)
flag "$fixed" "these lines turn a number into 16.16 fixed point by a bare cast; use FloatToFixed (pdf/Matrices.h), which clamps to the range and takes NaN as 0:"

# 21. Every file of a bundle (its resources, Info.plist, the manuals and
#    settings beside it) is read through core/platform/ZvBundle.h, which holds
#    it to the rule of the bundle's code: only the files that set the bundle's
#    folder or make paths of it for that reader name gPluginBundle.
bundled='^(core/platform/ZvBundle\.(cpp|h)|core/persist/ZvCabPersist\.cpp|core/files/ZvPathText\.cpp|core/privileged/ZvPriv\.cpp|plugin/PlugInEntry\.cpp|installer/InstallerMain\.cpp|shell/PlugInMain\.h)$'
hits=$(echo "$files" | grep -E '\.(cpp|h)$' | grep -vE '^tests/' | grep -vE "$bundled" |
       lines '\bgPluginBundle\b' | grep -vE ':[0-9]+:\s*//' || true)
flag "$hits" "these lines make a path of the bundle's folder; read bundle files through core/platform/ZvBundle.h (ZvBundleReadResource, ZvBundleReadFile, ZvBundleOpenFile), which holds them to the rule of the bundle's code:"

# 22. clang-tidy on the changed files, on request.
if [ "${1:-}" = "--tidy" ]; then
  base=$(git merge-base HEAD main 2>/dev/null || echo HEAD)
  changed=$(git diff --name-only --diff-filter=AM "$base" -- '*.cpp' | grep -vE '^tests/' || true)
  for file in $changed; do
    clang-tidy -p build-asan --quiet "$file" 2>/dev/null | grep -E 'warning:|error:' && failed=1
  done
fi

if [ "$failed" != 0 ]; then
  echo "lint: failed (scripts/lint.sh)" >&2
  exit 1
fi
echo "lint: passed"
