// Errors: raising, registered error strings and the texts of the host's own
// codes. Registered strings get codes in system ErrSysXtn, numbered in the
// order of registration from 1.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "HostControl.h"
#include "HostDocument.h"
#include "HostImpl.h"
#include "host/files/SafeFiles.h"

namespace zvhost {
namespace {

// Turns error codes into texts, and texts into codes, for the whole host. Codes come from three
// places: fixed cases in a nested switch, texts registered at run time, and texts built from the
// cause of a failed open. The two run-time tables only grow, because a code is a position in its
// table and must keep its meaning for the life of the process. ASRaise throws the code as a
// HostException, and ASGetErrorString later looks up its text, trying the registered table first
// and the built-in texts second. A separate atomic counter records how often memory ran out.
std::vector<std::string>& Registered() {
  static std::vector<std::string> texts;
  return texts;
}

// Files that cannot be opened, by the PDF library's cause: codes of system
// ErrSysPDDoc from kCannotOpenWithCause up, one per cause text, so that the
// error stays one of the documents' and its text names the cause.
constexpr ASInt32 kCannotOpenWithCause = 0x4000;
// The limit is 0xBFFF, or 49,151 texts. The last index is then 0xBFFE and its code 0x4000 + 0xBFFE
// = 0xFFFE, so the codes stay within 16 bits.
constexpr std::size_t kMostCannotOpenCauses = 0xFFFF - kCannotOpenWithCause;

// Index n belongs to code kCannotOpenWithCause + n. Entries may only be appended: removing or
// reordering one would give codes already handed out another text. BuiltInText returns c_str()
// pointers into these strings, which an append to a deque leaves valid, while a growing vector
// would move the strings.
std::deque<std::string>& CannotOpenTexts() {
  static std::deque<std::string> texts;  // a deque: texts handed out stay where they are
  return texts;
}

// Answers a pointer that stays valid without being freed, either a literal or a string held in
// CannotOpenTexts, and null for a code it does not know, so callers need a fallback.
const char* BuiltInText(ASErrorCode code) {
  // The range of causes is tested before the switch, which has no cases for it. Code 0x4002 of
  // ErrSysPDDoc, for example, gives n = 2, the third cause recorded; an index past the end gives
  // null.
  if (ErrGetSystem(code) == ErrSysPDDoc && ErrGetCode(code) >= kCannotOpenWithCause) {
    const auto n = static_cast<std::size_t>(ErrGetCode(code) - kCannotOpenWithCause);
    return n < CannotOpenTexts().size() ? CannotOpenTexts()[n].c_str() : nullptr;
  }
  // The system is matched first and the code only within it, so a new code needs its case under
  // its own system, or it is reported as unknown.
  switch (ErrGetSystem(code)) {
    case ErrSysNone:
      switch (ErrGetCode(code)) {
        case genErrNoError: return "No error";
        case genErrGeneral: return "General error";
        case genErrNoMemory: return "Out of memory";
        case genErrBadParm: return "Bad parameter";
        case genErrMissingHostCall: return "The host does not offer this call";
        case genErrBadUnlock: return "Unbalanced release";
        case genErrResourceLoadFailed: return "A resource could not be loaded";
        case genErrAtomTableFull:
          return "The table of names is full: the program has used all 65,535 names it can hold, and names stay "
                 "taken until it ends. Quit the program and start it again";
        default: return nullptr;
      }
    case ErrSysCos:
      switch (ErrGetCode(code)) {
        case cosErrInvalidObj: return "The PDF object no longer exists";
        case cosErrExpectedType: return "The PDF object is not of the expected type";
        case cosErrDocMismatch: return "PDF objects of two documents cannot be mixed";
        case cosErrAlreadyInContainer: return "A direct PDF object can be stored in one place only";
        case cosErrBadIndex: return "Array index out of range";
        case cosErrReadError: return "The PDF stream data cannot be read";
        case cosErrBadFilter: return "The PDF stream filter is not supported for writing";
        case cosErrBadSyntax: return "The PDF file is damaged";
        case cosErrNestingTooDeep: return "PDF objects are nested too deeply";
        case cosErrCyclic: return "A PDF object cannot contain itself";
        case cosErrStreamTooLarge: return "The PDF stream data is too large to be decoded";
        default: return nullptr;
      }
    case ErrSysPDDoc:
      switch (ErrGetCode(code)) {
        case pdErrCannotOpen: return "The file cannot be opened as a PDF document";
        case pdErrNeedPassword: return "The PDF document is protected by a password";
        case pdErrOpNotPermitted: return "The document's security settings do not allow this change";
        case pdErrBadPageRange: return "Page numbers out of range";
        case pdErrCannotSave: return "The PDF document could not be saved";
        case pdErrDocClosed: return "The PDF document is closed";
        case pdErrCancelled: return "The operation was cancelled";
        case pdErrDamaged: return "The PDF document is damaged";
        case pdErrBadPageTree: return "The PDF document's page tree is damaged";
        case pdErrPageDamaged: return "A page of the PDF document is damaged and cannot be read";
        case pdErrPageMissing: return "The PDF document's page tree names a page object that does not exist";
        case pdErrPageNestedTooDeep:
          return "A page of the PDF document holds arrays or dictionaries nested too deeply to be read";
        case pdErrPageNumberTooLarge: return "A page of the PDF document holds a number too large to be read";
        case pdErrCopyNotPermitted:
          return "The PDF document's security settings do not allow copying its content, which taking its pages "
                 "into another document needs";
        case pdErrUnknownSecurity: return "The PDF document is encrypted with a security handler that is not supported";
        case pdErrInsertRefused: return "The pages could not be inserted";
        case pdErrPageInUse: return "A page to delete is in use";
        default: return nullptr;
      }
    case ErrSysPDPage:
      switch (ErrGetCode(code)) {
        case pageErrBadPage: return "The page no longer exists";
        case pageErrBadBox: return "The page box cannot be read";
        default: return nullptr;
      }
    case ErrSysPage:
      switch (ErrGetCode(code)) {
        case pageContentErrInlineImageSyntax: return "An inline image in the page content is damaged";
        case pageContentErrInlineImageUnterminated: return "An inline image in the page content has no end";
        default: return nullptr;
      }
    case ErrSysASFile:
      switch (ErrGetCode(code)) {
        case fileErrGeneral: return "File error";
        case fileErrNotFound: return "The file does not exist";
        case fileErrRead: return "The file could not be read";
        case fileErrWrite: return "The file could not be written";
        case fileErrBadPath: return "Bad file path";
        case fileErrNoFileSys: return "The file system does not offer this operation";
        case fileErrClosed: return "The file is closed";
        case fileErrPermission: return "No permission to use the file";
        case fileErrDiskFull: return "Disk full: there is no room left to write the file";
        case fileErrFolderMissing: return "The folder that should hold the file does not exist";
        case fileErrReadOnly: return "The file is read-only; it was not replaced";
        case fileErrNotRegular: return "The path names a device, pipe, socket or folder, not a regular file";
        case fileErrLinkLoop: return "The path's symbolic links lead round in a loop";
        case fileErrNameTooLong: return "A name in the path is longer than its file system allows";
        case fileErrLinkRefused:
          return "A symbolic link on the path could have been put there by another user; it was not followed";
        case fileErrPathTooLong: return "The path is too long (the limit is 4,096 bytes)";
        case fileErrTemporaryGone:
          return "Another program removed the temporary file while it was written; nothing was replaced";
        case fileErrOwnedByOther:
          return "The file belongs to another user in a shared folder; it was not replaced (save under another name)";
        case fileErrPathChanged:
          return "Another program changed a folder or link on the path while it was used; nothing was changed";
        default: return nullptr;
      }
    default: return nullptr;
  }
}

}  // namespace

// The table is searched for the complete text, so a repeated cause gets the code it had before:
// the first cause gets 0x4000, a different one 0x4001, and the first again 0x4000.
ASErrorCode HostCannotOpenError(const std::string& cause) {
  std::deque<std::string>& texts = CannotOpenTexts();
  const std::string text = "The file cannot be opened as a PDF document: " + cause;
  const auto found = std::find(texts.begin(), texts.end(), text);
  // Taken before the append, this serves both outcomes: the position of a text already there, or
  // the current size, which is the index push_back is about to fill.
  std::size_t n = static_cast<std::size_t>(found - texts.begin());
  if (found == texts.end()) {
    // An empty cause is never stored and gets the plain pdErrCannotOpen. A full table turns away
    // new causes only, since one already recorded was found above and keeps its code.
    if (cause.empty() || texts.size() >= kMostCannotOpenCauses)
      return ErrBuildCode(ErrAlways, ErrSysPDDoc, pdErrCannotOpen);
    texts.push_back(text);
  }
  return ErrBuildCode(ErrAlways, ErrSysPDDoc, kCannotOpenWithCause + static_cast<ASInt32>(n));
}

void ASRaise(ASErrorCode error) {
  // Counted before the throw, whatever the severity, because only system and code are compared.
  if (ErrGetSystem(error) == ErrSysNone && ErrGetCode(error) == genErrNoMemory) HostNoteOutOfMemory();
  throw HostException(error);
}

// Each call appends, so registering the same text twice gives two codes. The text is copied, and
// the caller may free its own.
ASErrorCode ASRegisterErrorString(ASInt32 severity, const char* errorString) {
  auto& texts = Registered();
  // Checked before the append, so that the highest code is 0xFFFF. A full table is raised as out
  // of memory and therefore also counted by ASRaise.
  if (texts.size() >= 0xFFFF) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  // Constructing a std::string from a null pointer is undefined, so null is stored as an empty
  // text and still uses up a code.
  texts.emplace_back(errorString ? errorString : "");
  // The size after the append is the code: the first text, at index 0, gets 1.
  return ErrBuildCode(severity, ErrSysXtn, static_cast<ASInt32>(texts.size()));
}

// Copies the text into the caller's buffer, cut to fit and always terminated, and answers that
// buffer. An unknown code still gets a text, made of its system and code numbers.
const char* ASGetErrorString(ASErrorCode errorCode, char* buffer, ASSize_t lenBuffer) {
  std::string text;
  if (ErrGetSystem(errorCode) == ErrSysXtn) {
    const auto& texts = Registered();
    const auto n = static_cast<std::size_t>(ErrGetCode(errorCode));
    // Code n is at index n - 1, so 0 must be excluded before subtracting. A code out of range, or
    // one registered with an empty text, leaves text empty and falls through to the lookup below.
    if (n >= 1 && n <= texts.size()) text = texts[n - 1];
  }
  if (text.empty()) {
    const char* builtIn = BuiltInText(errorCode);
    text = builtIn ? builtIn
                   : "Unknown error " + std::to_string(ErrGetSystem(errorCode)) + ":" +
                         std::to_string(ErrGetCode(errorCode));
    // A refused link or file is named with its owner, and a name too long
    // with its file system's limit, as the file layer found them.
    const bool file = ErrGetSystem(errorCode) == ErrSysASFile;
    // The error code carries no name, so the detail comes from what the file layer holds at the
    // time of this call. When it holds none, the general sentence stands alone.
    if (file && (ErrGetCode(errorCode) == fileErrLinkRefused || ErrGetCode(errorCode) == fileErrOwnedByOther) &&
        !SafeFileRefusedPart().empty())
      text += ": " + SafeFileRefusedPart();
    if (file && ErrGetCode(errorCode) == fileErrNameTooLong && !SafeFileLongName().empty())
      text += ": \"" + SafeFileLongName() + "\" (the limit is " + std::to_string(SafeFileLongNameLimit()) + " bytes)";
  }
  // Without this test a length of zero would leave no room for the terminator and make lenBuffer -
  // 1 meaningless.
  if (buffer == nullptr || lenBuffer == 0) return buffer;
  // One byte is kept for the terminator: "No error" has 8 bytes, so a buffer of 8 receives "No
  // erro" and the final zero.
  const std::size_t n = std::min<std::size_t>(text.size(), lenBuffer - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return buffer;
}

// Answers the literal itself. Unlike ASGetErrorString it builds no std::string, so it needs no
// allocation when memory has run out.
const char* HostOutOfMemoryText() { return BuiltInText(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory)); }

namespace {
// Constant-initialized, so that an allocator replaced before the program's
// own objects are made may count here at once; lock-free, so that a signal
// handler may read it.
std::atomic<unsigned long> gOutOfMemory{0};
// Stops the build on a platform where the counter would need a lock, since a signal handler could
// then wait for a lock held by the very thread it interrupted.
static_assert(std::atomic<unsigned long>::is_always_lock_free);
}  // namespace

// Relaxed order is enough because the count guards no other data; simultaneous increments are
// still all counted.
void HostNoteOutOfMemory() noexcept { gOutOfMemory.fetch_add(1, std::memory_order_relaxed); }

// Nothing resets the counter, so a caller can compare two readings to learn whether memory ran out
// in between.
unsigned long HostOutOfMemoryCount() noexcept { return gOutOfMemory.load(std::memory_order_relaxed); }

}  // namespace zvhost
