// The plug-in shell's template services that the page-size feedback text
// asks about a background file: whether its pages have one size, the size of
// a page, and how many sheets it can supply. The shell owns the template
// record's cache and the opening of background documents, and registers the
// procedures when it starts; until then a background's feedback text says
// that its size is not known.
#pragma once

#include <string>

#include "host/api/HostCalls.h"

// The template record of the shell; the page-size collection fills only the
// path, its kind, From, To and Repeat, and leaves the rest zero.
struct STemplateInfo {
  char name[300];
  ASBool blank;
  ASFixed blankWidth, blankHeight;
  std::string nativePath;  // the path in the platform's 8-bit text ("?" for what cannot be converted)
  std::string utf8Path;    // whole, however long
  ASInt32 pathKind;        // kTemplatePathUtf8 or kTemplatePathDI
  ASInt32 from, to, repeat;
  ASBool openFailed;
  void* cache;  // the shell's open background document and its state
};
enum : ASInt32 { kTemplatePathUtf8 = 0, kTemplatePathDI = 1 };

struct STemplateServices {
  // True when every page from From to To has the first page's size within
  // one point (see the shell); host failures raise.
  bool (*allSameSize)(STemplateInfo* info, bool allowOpen);
  // The visible size of a page (16.16 fixed, after rotation); zero when unknown.
  void (*pageSize)(STemplateInfo* info, ASInt32 index, bool allowOpen, ASFixed* width, ASFixed* height);
  // The most sheets the template supplies (0x70000000: no limit).
  ASInt32 (*maxPages)(STemplateInfo* info);
  // Lets go of what the record caches (the background document).
  void (*release)(STemplateInfo* info);
};

// Registers the shell's services (null withdraws them).
void SetPageSizeTemplateServices(const STemplateServices* services);
const STemplateServices* PageSizeTemplateServices();
