// Text substitution: placeholders in square brackets ("[Doc:PageNumber]",
// "[Date:%d.%m.%Y]", "[Info:Title|untitled]") replaced, page by page, by
// facts of the document, the page, the date, the machine or the product;
// and the set of characters an expansion can produce, which a subset font
// must hold.
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>

#include "host/api/HostTypes.h"

// The substitution context of one run over a document.
struct STxtSubInfo {
  PDDoc doc = nullptr;
  PDPage page = nullptr;  // current page; not held (the caller holds it while it is current)
  CosObj pageObj;
  ASInt32 pageNumber = -1;
  std::tm localTime{};  // taken when the context is made; every Date key uses it
  std::string charSet;  // distinct UTF-8 characters
};

// A context for the document (may be null), no page, the local time of now. Caller owns it.
STxtSubInfo* NewTxtSubInfo(PDDoc doc);
void DestroyTxtSubInfo(STxtSubInfo* info);
struct TxtSubInfoDeleter {
  void operator()(STxtSubInfo* i) const { DestroyTxtSubInfo(i); }
};
using TxtSubInfoPtr = std::unique_ptr<STxtSubInfo, TxtSubInfoDeleter>;
// Makes the page current (its Cos object and number); nothing without a context.
void TxtSubInfoSetPage(STxtSubInfo* info, PDPage page);

// Expands every placeholder of text into out (size counts the terminator; cut, terminated).
void TxtSubString(const char* text, char* out, size_t outSize, STxtSubInfo* info);
// The value of one key ("Doc:NumPages") into out; false when it has none.
ASBool TxtSubOneKey(const char* key, char* out, size_t outSize, STxtSubInfo* info);

// True when the text exists and holds "[".
bool StringMayHaveTxtSub(const char* text);
// True when the text refers to a file name: "[Doc:FileName", "[Doc:FullName" or "[Doc:ParentDir".
bool TxtSubHasFilenameReference(const char* text);
bool TxtSubHasNonblankReference(const char* text);
bool TxtSubHasPageDependentString(const char* text);
// True when the text holds "[Doc:PageWidth" or "[Doc:PageHeight".
bool TxtSubHasDot(const char* text);

// Every character expanding the text can produce over the pages first to
// last (owned by the context, valid until the next call).
const char* TxtSubAllStringChars(const char* text, ASInt32 firstPage, ASInt32 lastPage, STxtSubInfo* info);
// The characters of the friendly names of the pages (owned by the context).
const char* TxtSubPageDependentStringChars(const char* ignored, ASInt32 firstPage, ASInt32 lastPage, STxtSubInfo* info);
void AddUtf8CharToDependentString(STxtSubInfo* info, const char* character);
void AddUtf8StringToDependentString(STxtSubInfo* info, const char* text);
// User values are never looked up: always null.
const char* TxtSubUserValueLookup(const char* name);

// The page offset (a stamped page's "P", else the page number) and the
// friendly name (the stamped file, else the document's file, NFC).
ASInt32 TxtSubGetPageOffset(STxtSubInfo* info);
std::string TxtSubGetFriendlyName(STxtSubInfo* info);
