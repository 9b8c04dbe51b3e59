// The installer's Core table and its atom table (see InstallerCore.h).
#include "installer/InstallerCore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/api/HostCalls.h"
#include "host/api/HostException.h"

namespace {

// Gives the shared code a Core table to call through when no host is there.
// InstallerStartCoreTable puts the table in gCoreHFT and has to run before the first call that
// goes through it. The atom entries pass on to the Zv functions, which share one table made on
// first use, while error texts sit in a list of their own. Both last until the program ends and
// only grow, so numbers once handed out keep their meaning. Failures to hand out a number leave as
// a HostException.
constexpr int kBucketCount = 19 * 19 * 19;
constexpr std::size_t kFirstSlots = kBucketCount;
// The largest atom number; 0xFFFF is the null atom.
constexpr std::size_t kLastAtom = 0xFFFE;

struct AtomEntry {
  ASAtom number;
  AtomEntry* next;  // the next entry of the same bucket
  std::string text;
};

// Three views of the same entries: by bucket for text lookup, by number for the way back, and the
// owner. Each entry has its own heap block, so the plain pointers and the texts stay in place when
// the vectors grow.
struct AtomTable {
  std::vector<AtomEntry*> buckets = std::vector<AtomEntry*>(kBucketCount, nullptr);
  std::vector<AtomEntry*> byNumber = std::vector<AtomEntry*>(kFirstSlots, nullptr);
  std::vector<std::unique_ptr<AtomEntry>> owned;
};

// Stays null until the first text is looked up or added; the functions that only read test it
// instead of creating the table.
AtomTable* gAtoms = nullptr;

// The bucket must be the one computed from this text. Whole texts are compared, since all texts
// with the same first three bytes share a bucket.
AtomEntry* Find(AtomTable& table, const char* text, int bucket) {
  for (AtomEntry* e = table.buckets[static_cast<std::size_t>(bucket)]; e != nullptr; e = e->next)
    if (e->text == text) return e;
  return nullptr;
}

ASAtom Intern(AtomTable& table, const char* text) {
  const int bucket = ZvAtomBucketInternal(text);
  if (AtomEntry* e = Find(table, text, bucket)) return e->number;
  // Numbers are dense: the count of entries is the next free number.
  const std::size_t number = table.owned.size();
  // Checked after the lookup, so texts that already have an atom still resolve when the numbers
  // have run out.
  if (number > kLastAtom) throw HostException(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  // One step is enough because numbers rise by one: 6,859 slots become 27,436, then 109,744, more
  // than there are atoms.
  if (number >= table.byNumber.size()) table.byNumber.resize(table.byNumber.size() * 4, nullptr);
  auto entry = std::make_unique<AtomEntry>(
      AtomEntry{static_cast<ASAtom>(number), table.buckets[static_cast<std::size_t>(bucket)], text});
  table.buckets[static_cast<std::size_t>(bucket)] = entry.get();
  table.byNumber[number] = entry.get();
  table.owned.push_back(std::move(entry));
  return static_cast<ASAtom>(number);
}

// The table, created on first use with the empty text as atom 0. It lives
// until the program ends.
AtomTable& Atoms() {
  if (gAtoms == nullptr) {
    static AtomTable table;
    gAtoms = &table;
    // Has to be the first entry, so that the empty text gets number 0.
    Intern(table, "");
  }
  return *gAtoms;
}

// ---- Core table entries ----

ASAtom CoreAtomFromString(const char* text) { return ZvAtomFromStringInternal(text); }
ASBool CoreAtomExists(const char* text) { return ZvAtomExistsInternal(text); }
const char* CoreAtomGetString(ASAtom atom) { return ZvAtomGetStringInternal(atom); }
// The callback is the procedure's own address, so destroying one has nothing to release.
ASCallback CoreCallbackCreate(ASAtom, void* proc) { return proc; }
void CoreCallbackDestroy(ASCallback) {}
HFT CoreGetHFT(ASAtom, ASVersion) { return nullptr; }

[[noreturn]] void CoreRaise(ASErrorCode error) { throw HostException(error); }

std::vector<std::string>& ErrorTexts() {
  static std::vector<std::string> texts;
  return texts;
}

// Codes count from 1: the first text gets code 1 and is read back from texts[0]. The same text
// registered twice gets two codes.
ASErrorCode CoreRegisterErrorString(ASInt32 severity, const char* text) {
  auto& texts = ErrorTexts();
  if (texts.size() >= 0xFFFF) CoreRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  texts.emplace_back(text ? text : "");
  return ErrBuildCode(severity, ErrSysXtn, static_cast<ASInt32>(texts.size()));
}

const char* CoreGetErrorString(ASErrorCode code, char* buffer, ASSize_t size) {
  std::string text;
  const auto& texts = ErrorTexts();
  const auto n = static_cast<std::size_t>(ErrGetCode(code));
  if (ErrGetSystem(code) == ErrSysXtn && n >= 1 && n <= texts.size()) text = texts[n - 1];
  // Also reached for a text registered as null or empty.
  if (text.empty()) text = "Error " + std::to_string(ErrGetSystem(code)) + ":" + std::to_string(ErrGetCode(code));
  if (buffer == nullptr || size == 0) return buffer;
  // Leaves room for the end mark: with size 8, "Error 1:5" becomes "Error 1".
  const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return buffer;
}

// Memory comes from the C library; a failure answers null as the host does.
void* CoreMalloc(ASSize_t n) { return std::malloc(n == 0 ? 1 : n); }
// Asks for one byte instead of none, as a realloc to size 0 may free the block and answer null,
// which would look like a failure.
void* CoreRealloc(void* p, ASSize_t n) { return std::realloc(p, n == 0 ? 1 : n); }
void CoreFree(void* p) { std::free(p); }
void* CoreGetConfiguration(ASAtom) { return nullptr; }
// The installer raises no notifications.
void CoreRegisterNotification(NSelector, ASAtom, void*, void*) {}

// Callers find a procedure by its position, so the order is fixed; slot 0 holds none.
void* const kCoreProcs[] = {
    nullptr,
    reinterpret_cast<void*>(&CoreAtomFromString),
    reinterpret_cast<void*>(&CoreAtomExists),
    reinterpret_cast<void*>(&CoreAtomGetString),
    reinterpret_cast<void*>(&CoreCallbackCreate),
    reinterpret_cast<void*>(&CoreCallbackDestroy),
    reinterpret_cast<void*>(&CoreGetHFT),
    reinterpret_cast<void*>(&CoreRaise),
    reinterpret_cast<void*>(&CoreGetErrorString),
    reinterpret_cast<void*>(&CoreRegisterErrorString),
    reinterpret_cast<void*>(&CoreMalloc),
    reinterpret_cast<void*>(&CoreRealloc),
    reinterpret_cast<void*>(&CoreFree),
    reinterpret_cast<void*>(&CoreGetConfiguration),
    reinterpret_cast<void*>(&CoreRegisterNotification),
    reinterpret_cast<void*>(&CoreRegisterNotification),
};

const HostTable kCoreTable = {"Core", kHostTableVersion, sizeof kCoreProcs / sizeof kCoreProcs[0], kCoreProcs};

}  // namespace

// A byte is read only when the one before is not the end mark. "abc" gives 2 x 361 + 3 x 19 + 4 =
// 783; the largest result is 6,858, the last bucket.
int ZvAtomBucketInternal(const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text ? text : "");
  const unsigned c0 = bytes[0];
  const unsigned c1 = c0 != 0 ? bytes[1] : 0;
  const unsigned c2 = c1 != 0 ? bytes[2] : 0;
  return static_cast<int>((c0 % 19) * 361 + (c1 % 19) * 19 + c2 % 19);
}

ASAtom ZvAtomFromStringInternal(const char* text) { return Intern(Atoms(), text ? text : ""); }

// Asking adds no atom for the text.
ASBool ZvAtomExistsInternal(const char* text) {
  const char* t = text ? text : "";
  return Find(Atoms(), t, ZvAtomBucketInternal(t)) != nullptr;
}

const char* ZvAtomGetStringInternal(ASAtom atom) {
  // Tested against the entries, not the slots, because slots past the last atom are null.
  if (gAtoms == nullptr || atom >= gAtoms->owned.size()) return "?";
  return gAtoms->byNumber[atom]->text.c_str();
}

std::size_t ZvAtomTableSlotsInternal() { return gAtoms == nullptr ? 0 : gAtoms->byNumber.size(); }

void InstallerStartCoreTable() { gCoreHFT = &kCoreTable; }
