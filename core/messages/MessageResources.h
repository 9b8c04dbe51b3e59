// Message resources and languages: filling the message tables from the
// resources in the plug-in's bundle, and the language codes of the system and
// the host.
//
// The bundle's resource folder holds "%d.ldat" files: the control resource
// (number 123) lists one language per line, "code<TAB>number<LF>", the first
// line's language being the fallback when "en" is not listed; each language's
// message resource holds "key<TAB>text<LF>" lines, plain or compressed ("*",
// the plain size in decimal in bytes 1-8, bytes 9-11 unused, then a zlib
// stream from byte 12). The build makes them from resources/messages/*.txt.
// A missing file adds nothing and is not an error; damaged data is reported
// with "Velmar error: message data has been damaged". Reports go through the
// message output; nothing here raises except on allocation failure.
#pragma once

#include <cstddef>
#include <string>

#include "core/messages/MessageTable.h"

// The number of the control resource.
inline constexpr int kMessageControlResource = 123;

// Loads the asked language (or, with none, every listed language) into the
// table; 1 when everything read was sound. A missing control resource gives 1.
int ReadMessagesFromControlResource(int control, const char* language, SMessageTable* table);

// Fills gSystemMessageTable (creating it) as start-up does: the language is
// the user's stored choice, else the host's, else "en". In translator mode (a
// stored message folder that is switched on) the user confirms the folder
// (yes by default) and its spreadsheets are read instead of the built-in
// texts, with debug reports on and the busy cursor shown meanwhile; Cancel
// switches the folder off. Otherwise the built-in texts are read, and they
// must hold a text for "common.button.ok". When the table holds no texts for
// the language (in translator mode: "none"), "en" is chosen. 0 when the
// built-in texts could not be read or are incomplete; else 1, with the
// chosen language in *language when given.
bool LoadSystemMessageTable(std::string* language = nullptr);

// Loads one message resource into the table's current language; a missing
// file gives 1; a damaged or refused one reports its number and gives 0.
int ReadMessageLinesFromResource(int number, SMessageTable* table);

// The installer's build reads plain resources only: while on, a compressed
// resource counts as one with errors and is refused, and neither the reading
// of resources nor the message tables report faults (a bad key, a key that
// runs through a defined text): they are handled the same way, silently.
void SetMessageResourcesPlainOnly(bool on);

// The plain form: "key<TAB>text<LF>" lines (only the first 49 characters of a
// key count; lines without a tab or with an empty key are skipped). 1 when
// every line was added.
int ReadMessageLinesFromBuffer(const char* bytes, size_t length, SMessageTable* table);
// The compressed form; damaged data reports and gives 0.
int ReadMessageLinesFromBuffer2(const char* bytes, size_t length, SMessageTable* table);

// The bytes of "%d.ldat" among the bundle's resources, read under the rule of
// the plug-in's code (core/platform/ZvBundle.h); false when missing or
// refused (the refusal is said on standard error).
bool MacResourceReader(int number, std::string* bytes);

// 1 with the system's first preferred language, cut at the first "_" and then
// at the first "-" ("en" for English of any region), at most size - 1 bytes.
int GetSystemLang(char* buffer, size_t size, int unused);

// 1 with the host application's language code, 0 when it cannot tell.
int GetApplicationLang(char* buffer, size_t size);

// The language code of a host's three-letter language code ("PTB" gives
// "pt-br"); null for a code not in the table.
const char* LangFromApplicationCode(const char* threeLetters);
