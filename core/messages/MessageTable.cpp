// Message tables: key trees per language, lookups, additions and the debug
// reports that help translators find faulty keys.
#include "core/messages/MessageTable.h"

#include <cstdlib>
#include <cstring>

#include "core/messages/MessageOutput.h"
#include "core/messages/MessageReports.h"
#include "core/text/Utf8.h"
#include "host/api/HostCalls.h"
#include "host/api/HostException.h"

SMessageTable* gSystemMessageTable = nullptr;
ASInt16 gMessageDebugMode = 0;
ASInt16 suppressDebugMessages = 0;

namespace {

constexpr size_t kMaxKeyLength = 50;
// Longer than a whole valid key, so this limit only matters for keys that were not checked with
// ValidMessageKey; it keeps the part buffer from overflowing.
constexpr size_t kMaxPartLength = 55;
constexpr size_t kMrefKeyLength = 49;

// A running estimate shared by all tables: nodes, text lengths and array growth are added as
// messages go in. The root nodes are not counted.
long gMessageBytes = 0;
bool gMessageCachesValid = true;

bool IsKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// keys and children are parallel arrays: the value at index i belongs to the child at index i, so
// both must always change together.
SMessageNode* FindChild(SMessageNode* node, ASInt32 value) {
  for (size_t i = 0; i < node->keys.size(); ++i)
    if (node->keys[i] == value) return node->children[i].get();
  return nullptr;
}

// The number of keys, one past the last index, stands for "not found"; AddMessage tests for it.
size_t ChildIndex(SMessageNode* node, ASInt32 value) {
  for (size_t i = 0; i < node->keys.size(); ++i)
    if (node->keys[i] == value) return i;
  return node->keys.size();
}

// Appends a child, growing the arrays as the tables always have: to
// 2 x capacity + 20 entries when full.
SMessageNode* AppendChild(SMessageNode* node, ASInt32 value, std::unique_ptr<SMessageNode> child) {
  // The capacity grows 0, 20, 60, 140. Only the keys' capacity is examined, so the children are
  // reserved in the same step to keep the two arrays alike.
  if (node->keys.size() == node->keys.capacity()) {
    size_t capacity = node->keys.capacity() == 0 ? 20 : 2 * node->keys.capacity() + 20;
    gMessageBytes += static_cast<long>((capacity - node->keys.capacity()) * (sizeof(ASInt32) + sizeof(void*)));
    node->keys.reserve(capacity);
    node->children.reserve(capacity);
  }
  node->keys.push_back(value);
  node->children.push_back(std::move(child));
  return node->children.back().get();
}

std::unique_ptr<SMessageNode> NewTextNode(const std::string& text) {
  auto node = std::make_unique<SMessageNode>();
  node->isText = true;
  node->text = text;
  gMessageBytes += static_cast<long>(sizeof(SMessageNode) + text.size() + 1);
  return node;
}

size_t IndexOfLang(SMessageTable* table, ASAtom language) {
  for (size_t i = 0; i < table->langs.size(); ++i)
    if (table->langs[i] == language) return i;
  return table->langs.size();
}

// Looks a key up from the current root. *found tells whether it named a text.
const char* Lookup(SMessageTable* table, const char* key, bool* found) {
  *found = false;
  // Callers get a usable string even here: the key for a null table, the empty text for a null
  // key.
  if (!table || !key) return key ? key : "";
  SMessageNode* node = table->root;
  const char* rest = key;
  while (rest) {
    ASInt32 value;
    // Atoms are not created while looking up, so asking for unknown keys does not add to the
    // atoms. A badly formed part ends the walk like a missing one.
    if (!SplitMessageKey(rest, &value, &rest, false) || node->keys.empty()) break;
    SMessageNode* child = FindChild(node, value);
    if (!child) break;
    if (!rest) {
      if (child->isText) {
        *found = true;
        return child->text.c_str();
      }
      // The key ended on an intermediate node: "common.button" when only "common.button.ok" is
      // defined. Debug mode shows the key instead of the empty text, so that the mistake is
      // visible.
      if (!gMessageDebugMode) return "";
      LightReport(std::string("Reference to incomplete message key follows:\n") + key);
      return key;
    }
    // A text was reached with parts left over, as for "a.b.c" when "a.b" is a text.
    if (child->isText) {
      if (!gMessageDebugMode) return "";
      FirmReport("Reference to message key with extra data follows:", key);
      return key;
    }
    node = child;
  }
  if (gMessageDebugMode) LightReport(std::string("Reference to missing message '") + key + "'");
  return key;
}

}  // namespace

void InitSystemMessageTable() {
  if (!gSystemMessageTable) gSystemMessageTable = NewMessageTable(ASAtomFromString("en"));
}

SMessageTable* NewMessageTable(ASAtom language) {
  auto* table = new SMessageTable;
  table->langs.push_back(language);
  table->roots.push_back(std::make_unique<SMessageNode>());
  // The nodes are held by pointer, so root stays valid when the roots array grows for further
  // languages.
  table->root = table->roots.back().get();
  table->currentLang = language;
  return table;
}

void DestroyMessageTable(SMessageTable* table) { delete table; }

int ValidMessageKey(const char* key) {
  // The length is in bytes and includes the dots and spaces.
  if (!key || std::strlen(key) > kMaxKeyLength) return 0;
  const char* p = key;
  for (;;) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (IsKeyChar(*p)) ++p;
    if (p == start) return 0;  // an empty part
    while (*p == ' ') ++p;
    if (*p == 0) return 1;
    // After the spaces only a dot may follow, so "a . b" is valid but "a b" is not; "a..b" and
    // "a." fail above as having an empty part.
    if (*p != '.') return 0;
    ++p;
  }
}

bool SplitMessageKey(const char* key, ASInt32* value, const char** rest, bool createAtoms) {
  // key is what is left of the whole key at this step, so each call validates the remaining parts
  // again.
  if (gMessageDebugMode && !suppressDebugMessages && !ValidMessageKey(key)) {
    FirmReport("Invalid message key follows.", key);
    return false;
  }
  const char* p = key;
  while (*p == ' ') ++p;
  char part[kMaxPartLength + 1];
  size_t n = 0;
  bool digits = true;
  while (*p && *p != ' ' && *p != '.') {
    if (n == kMaxPartLength) return false;
    char c = *p++;
    // Folding to lower case before the atom is looked up makes "Common" and "common" the same
    // part.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c < '0' || c > '9') digits = false;
    part[n++] = c;
  }
  part[n] = 0;
  // The complement keeps numeric parts apart from atoms: "7" and "007" both become -8, and "0"
  // becomes -1.
  if (n > 0 && digits) {
    // The value of a numeric part, as atoi gives it on this platform (a value
    // beyond the integer range is clamped, then cut to 32 bits).
    long long v = std::strtoll(part, nullptr, 10);
    *value = ~static_cast<ASInt32>(static_cast<ASUns32>(static_cast<unsigned long long>(v)));
  } else if (createAtoms || ASAtomExistsForString(part)) {
    *value = ASAtomFromString(part);
  } else {
    // No atom exists for this part, so no key holds it: a value no key can
    // have (atoms are 0-0xFFFE, numbers negative).
    *value = 0x7FFFFFFF;
  }
  while (*p == ' ') ++p;
  if (*p == 0) {
    *rest = nullptr;
    return true;
  }
  if (*p == '.') {
    *rest = p + 1;
    return true;
  }
  // Something other than a dot followed the spaces after the part, as in "ok now".
  return false;
}

const char* GetMessageFromTableByKey(SMessageTable* table, const char* key) {
  bool found;
  return Lookup(table, key, &found);
}

int KnownMessageInTableByKey(SMessageTable* table, const char* key) {
  if (!table || !key) return 0;
  SMessageNode* node = table->root;
  const char* rest = key;
  while (rest) {
    ASInt32 value;
    if (!SplitMessageKey(rest, &value, &rest, false)) return 0;
    SMessageNode* child = FindChild(node, value);
    if (!child) return 0;
    // Only a text reached by the last part counts; a prefix of a longer key or a key running past
    // a text gives 0.
    if (child->isText) return rest ? 0 : 1;
    node = child;
  }
  return 0;
}

const char* GetMessageFromTableByKeyAndLang(SMessageTable* table, const char* key, ASAtom language) {
  if (!table || !MessageTableLangKnown(table, language)) return GetMessageFromTableByKey(table, key);
  // The lookup works on the table's current root, so the language is switched for the call and
  // then restored. The returned text belongs to the other language's tree and stays valid after
  // the switch back.
  ASAtom saved = table->currentLang;
  SetMessageTableCurrentLang(table, language, 0);
  const char* text = GetMessageFromTableByKey(table, key);
  SetMessageTableCurrentLang(table, saved, 0);
  return text;
}

int AddMessage(const char* key, const char* text, SMessageTable* table, int escapes) {
  if (!table || !key) return 0;
  // The walk follows the key from the current root and creates missing intermediate nodes: for
  // "common.button.ok" it makes "common" and "button", then puts the text under "ok".
  SMessageNode* node = table->root;
  const char* rest = key;
  for (;;) {
    ASInt32 value;
    if (!SplitMessageKey(rest, &value, &rest, true)) {
      FirmReport("Reference to bad message string follows:", key);
      return 0;
    }
    if (rest) {
      // Reached when at least two parts follow a defined text, as "a.b.c.d" with "a.b" a text. One
      // extra part is handled further down and gives 1.
      if (node->isText) {
        FirmReport("Attempt to add message when shorter key already used, follows:", key);
        return 0;
      }
      SMessageNode* child = FindChild(node, value);
      if (!child) {
        gMessageBytes += static_cast<long>(sizeof(SMessageNode));
        child = AppendChild(node, value, std::make_unique<SMessageNode>());
      }
      node = child;
      continue;
    }
    std::string body = text ? text : "";
    // Escapes are rewritten in a copy, leaving the caller's text alone. The font code serves only
    // this call and is dropped.
    if (escapes) {
      int fontCode = 0;
      GenMsg2HandleEscapes(body, &fontCode);
    }
    if (node->isText) {
      LightReport("Attempt to define message x.y.z when x.y already exists");
      FirmReport("Attempt to add message when shorter key already used, follows:", key);
      return 1;
    }
    size_t index = ChildIndex(node, value);
    if (index == node->keys.size()) {
      AppendChild(node, value, NewTextNode(body));
    } else if (node->children[index]->isText) {
      // The old text's bytes are taken off before NewTextNode adds the new ones. Replacing the
      // node frees the old text, so pointers from earlier lookups of this key end here.
      gMessageBytes -= static_cast<long>(sizeof(SMessageNode) + node->children[index]->text.size() + 1);
      node->children[index] = NewTextNode(body);  // a later definition wins
    } else {
      // The longer keys are kept and the new text is dropped, yet the result is 1, so the caller
      // does not count it as a fault.
      LightReport("Attempt to define message x.y when x.y.z already exists");
      FirmReport("Attempt to add message when shorter key already used, follows:", key);
    }
    return 1;
  }
}

// Gives 1 only when the language was already there; 0 means it was just created or, without
// create, that the current language is unchanged.
int SetMessageTableCurrentLang(SMessageTable* table, ASAtom language, int create) {
  size_t i = IndexOfLang(table, language);
  if (i < table->langs.size()) {
    // Lookups and additions use root alone, so it must change together with currentLang.
    table->root = table->roots[i].get();
    table->currentLang = language;
    return 1;
  }
  if (create) {
    table->langs.push_back(language);
    table->roots.push_back(std::make_unique<SMessageNode>());
    table->root = table->roots.back().get();
    table->currentLang = language;
  }
  return 0;
}

ASAtom GetMessageTableCurrentLang(SMessageTable* table) { return table->currentLang; }

int MessageTableLangKnown(SMessageTable* table, ASAtom language) {
  return IndexOfLang(table, language) < table->langs.size() ? 1 : 0;
}

int MessageTableLangHasMessages(SMessageTable* table, ASAtom language) {
  size_t i = IndexOfLang(table, language);
  // A language can be known and still have no messages, for instance when it was created for a
  // folder whose files could not be read.
  return i < table->langs.size() && !table->roots[i]->keys.empty() ? 1 : 0;
}

void SetMessageTableCurrentLangDefault(SMessageTable* table) {
  table->root = table->roots.front().get();
  table->currentLang = table->langs.front();
}

void MessageTableGetLangArray(SMessageTable* table, const ASAtom** languages, int* count) {
  *languages = table->langs.data();
  *count = static_cast<int>(table->langs.size());
}

void SetMessageDebugMode(int on) { gMessageDebugMode = on ? 1 : 0; }

int MessageCacheValid(const char* /*name*/) { return gMessageCachesValid ? 1 : 0; }

void FlushMessageCaches() { gMessageCachesValid = false; }

long MessageTableMemoryBytes() { return gMessageBytes; }

int ExpandMREF(const char* text, std::string* destination) {
  static const char kPrefix[] = "<MREF:";
  // The size less one leaves out the terminator, so only the six characters of the prefix are
  // compared.
  if (!text || std::strncmp(text, kPrefix, sizeof kPrefix - 1) != 0) return 0;
  const char* start = text + sizeof kPrefix - 1;
  size_t n = 0;
  while (start[n] && start[n] != '>' && n < kMrefKeyLength) ++n;
  // "<MREF:common.button.ok>" gives the key "common.button.ok". Text after ">" is ignored, and a
  // missing ">" is accepted.
  std::string key(start, n);
  const char* message = GetMessageFromTableByKey(gSystemMessageTable, key.c_str());
  if (destination) *destination = message ? message : "";
  return 1;
}

int ExpandMREF(const char* text, char* destination, size_t length) {
  std::string message;
  if (!ExpandMREF(text, &message)) return 0;
  // With a null destination or a zero length nothing is written, but the result still tells that
  // text is a reference.
  if (destination && length > 0) UTF8CopyTerm(destination, length, message.c_str());
  return 1;
}

const char* GetSystemMessage(const char* key) { return GetMessageFromTableByKey(gSystemMessageTable, key); }

std::string FormatSystemMessageCount(const char* oneKey, const char* manyKey, long long count,
                                     std::initializer_list<SFormatArg> args) {
  // The count only picks the key, and 0 takes manyKey. To appear in the text it must also be among
  // args.
  return FormatSystemMessage(count == 1 ? oneKey : manyKey, args);
}

std::string FormatSystemMessage(const char* key, std::initializer_list<SFormatArg> args) {
  std::string out;
  const char* text = GetSystemMessage(key);
  if (FormatCheckedString(out, text, args.begin(), args.size())) return out;
  if (gSystemMessageTable) {
    // When the table does not know "en", this looks in the current language again, and a second
    // mismatch leads to the key.
    const char* english = GetMessageFromTableByKeyAndLang(gSystemMessageTable, key, ASAtomFromString("en"));
    if (FormatCheckedString(out, english, args.begin(), args.size())) return out;
  }
  return key ? key : "";
}
