// Message tables: every user-visible text of the system, looked up at run time
// by a dotted key such as "common.button.ok".
//
// A table holds one key tree per language. Key parts are compared as atoms of
// the lower-cased part (numeric parts as the complement of their value), so
// keys are case-insensitive and spaces around parts do not count. A lookup
// never fails: a missing key yields the key itself, so a missing translation
// shows up as its key. Message references ("<MREF:" key ">") stand for the
// text of their key wherever an error text is shown.
//
// Code that names a message key writes it as a string literal passed straight
// to one of the lookup functions below (or wrapped in ZV_MSGKEY where it is
// kept for later); a test scans the source tree for those and checks that each
// key has an English text in resources/messages/en.txt.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/text/TextFormat.h"
#include "host/api/ASTypes.h"

// Marks a string literal as a message key for the key coverage test.
#define ZV_MSGKEY(key) key

// One node of a language's key tree: a text node (isText) or an intermediate
// node whose children are searched in the order they were added.
struct SMessageNode {
  bool isText = false;
  std::string text;
  std::vector<ASInt32> keys;
  std::vector<std::unique_ptr<SMessageNode>> children;
};

// The table: the languages (atoms; ASAtomNull stands for "no language yet"),
// one root per language, and the current one.
struct SMessageTable {
  SMessageNode* root = nullptr;
  ASAtom currentLang = ASAtomNull;
  std::vector<ASAtom> langs;
  std::vector<std::unique_ptr<SMessageNode>> roots;
};

// The one table of all user text; null until InitSystemMessageTable.
extern SMessageTable* gSystemMessageTable;
// Debug reports on or off (off at start); switched off when the user cancels one.
extern ASInt16 gMessageDebugMode;
// While set, key validation in debug mode is skipped.
extern ASInt16 suppressDebugMessages;

// Creates gSystemMessageTable with the language "en" unless it exists.
void InitSystemMessageTable();

// A new table with one empty, current language. The caller owns it.
SMessageTable* NewMessageTable(ASAtom language);
// Frees the table and everything in it; null is allowed.
void DestroyMessageTable(SMessageTable* table);
struct MessageTableDeleter {
  void operator()(SMessageTable* t) const { DestroyMessageTable(t); }
};
using MessageTablePtr = std::unique_ptr<SMessageTable, MessageTableDeleter>;

// The text of key in the current language; the key itself when missing, the
// empty text for a key that is only a prefix or runs past a defined text. A
// null table yields the key. The text lives as long as the table.
const char* GetMessageFromTableByKey(SMessageTable* table, const char* key);
// 1 when key names a defined text in the current language.
int KnownMessageInTableByKey(SMessageTable* table, const char* key);
// The lookup in language when the table knows it, else in the current language.
const char* GetMessageFromTableByKeyAndLang(SMessageTable* table, const char* key, ASAtom language);

// Adds or replaces a text in the current language, rewriting its escapes
// first when escapes is non-zero. 0 for a bad key or one that runs through a
// defined text (the caller counts that as a fault of its source).
int AddMessage(const char* key, const char* text, SMessageTable* table, int escapes);

// 1 when key is well formed: parts of letters, digits and "_" separated by
// single dots, spaces allowed around parts, at most 50 characters in all.
int ValidMessageKey(const char* key);

// Splits the first part off key: its value and the rest (null when none).
// false when the part is too long or badly ended.
bool SplitMessageKey(const char* key, ASInt32* value, const char** rest, bool createAtoms);

// Languages of a table.
int SetMessageTableCurrentLang(SMessageTable* table, ASAtom language, int create);
ASAtom GetMessageTableCurrentLang(SMessageTable* table);
int MessageTableLangKnown(SMessageTable* table, ASAtom language);
int MessageTableLangHasMessages(SMessageTable* table, ASAtom language);
void SetMessageTableCurrentLangDefault(SMessageTable* table);
// Lends the table's language array and its length.
void MessageTableGetLangArray(SMessageTable* table, const ASAtom** languages, int* count);

// Debug reports on (non-zero) or off.
void SetMessageDebugMode(int on);

// 1 until FlushMessageCaches has run (the name is not used).
int MessageCacheValid(const char* name);
// Marks the caches built from message texts invalid for the rest of the process.
void FlushMessageCaches();

// Bytes held by message tables, for the translator's memory report.
long MessageTableMemoryBytes();

// When text begins with "<MREF:", copies the text of the key after it (at most
// 49 characters, cut at the first ">") from gSystemMessageTable into
// destination: at most length - 1 bytes, whole characters, terminated; gives
// 1. Any other text gives 0 and leaves destination unchanged.
int ExpandMREF(const char* text, char* destination, size_t length);
// The same into a string, whole.
int ExpandMREF(const char* text, std::string* destination);

// The text of key in gSystemMessageTable.
const char* GetSystemMessage(const char* key);

// The text of key in gSystemMessageTable formatted with args. When the text's
// conversions do not match the arguments (a faulty translation), the English
// text is used, and when that does not match either, the key itself.
std::string FormatSystemMessage(const char* key, std::initializer_list<SFormatArg> args);
// As FormatSystemMessage with the key of the count's form: oneKey (the
// singular text) when count is 1, else manyKey.
std::string FormatSystemMessageCount(const char* oneKey, const char* manyKey, long long count,
                                     std::initializer_list<SFormatArg> args);

// Rewrites the escapes of a message source text in place (see MessageEscapes.cpp);
// the font code escapes set *fontCode. 0 when a bad escape stopped the rewriting.
int GenMsg2HandleEscapes(std::string& text, int* fontCode);
