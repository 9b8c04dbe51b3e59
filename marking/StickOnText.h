// The stick-on text engine: composes one line of text for a page (a number
// formatted by a number template with text before and after it, placeholders
// expanded, or a text handed in by the caller), chooses font and encoding,
// places the line at an aligned and offset position with a quarter turn, and
// appends it to the page's contents as one marked-content sequence
// ("/VELM_pageno", or the caller's tag) that peel-off and undo find again.
// It also measures where a line would land without writing it (dialog
// previews, data-merge layout).
//
// Text parameters are the add page numbers record (AddNumbersParams.h), read
// from the cabinet the callers hand in; a missing key takes its default (see
// the .cpp).
//
// Everything is written through a page-merge record opened on an existing
// page. Host errors pass through.
#pragma once

#include <memory>
#include <string>

#include "host/api/HostCalls.h"
#include "marking/AddNumbersParams.h"
#include "pdf/Matrices.h"
#include "pdf/fonts/BaseFonts.h"

struct SZvCab;
struct SPageMergeInfo;
struct SFontEmbedInfo;
struct STxtSubInfo;

// ---- Number templates
// A template is one to nine decimal digits and nothing else; its value is the
// first number and its length the least width (zero padded).
bool PageNumberTemplateIsValid(const char* text);
// The template's value, or -1 when it is invalid.
ASInt32 PageNumberTemplateGetNumber(const char* text);
// The number n plus the template's value, zero padded to the template's
// length (one more for a negative number); empty for an invalid template.
std::string FormatNumberByPageNumberTemplate(const char* text, long long n);
// The same into a buffer, cut to size - 1 bytes.
void FormatNumberByPageNumberTemplate(const char* text, long long n, char* buffer, size_t size);

// ---- Composing
// The text of one page: nothing (false) when "EveryNPages" skips the page;
// else the explicit text when given, or Before, the number and After. The
// text is one line: each line end (CR LF, CR, LF) and tab becomes a space.
// firstPageOffset is the index of the page numbered with "FirstNum".
bool AddNumberComposeText(PDPage page, SZvCab* params, const char* explicitText, STxtSubInfo* substitution,
                          ASInt32 firstPageOffset, std::string* text);
bool AddNumberComposeText(PDPage page, const SAddNumbersParams& params, const char* explicitText,
                          STxtSubInfo* substitution, ASInt32 firstPageOffset, std::string* text);

// ---- Writing and measuring
// A measured line: left, bottom, width and height in points of the page as
// displayed, and the displayed size of the page it was measured on (its crop
// box as seen), against which it runs off the page or not.
struct SAddTextRect {
  double left = 0, bottom = 0, width = 0, height = 0;
  ASFixedPoint pageSize{};
};

// One text to write or measure on a page: its parameters, its font records
// and where it goes.
struct SAddNumberPlan {
  SAddNumbersParams params;
  const char* explicitText = nullptr;   // set in place of Before, the number and After
  SFontEmbedInfo* font = nullptr;       // the embedded system font; null: the parameters' standard font
  STxtSubInfo* substitution = nullptr;  // expands the placeholders when given
  ASInt32 firstPageOffset = 0;          // index of the page numbered with "FirstNum"
  SPageMergeInfo* merge = nullptr;      // writes through it; null: measures into rect
  SAddTextRect* rect = nullptr;
  // In measuring: the page's displayed size (AddTextPageSize) when the caller
  // read it already; null reads it from the page.
  const ASFixedPoint* pageSize = nullptr;
  const char* tag = nullptr;     // open mark in place of "/VELM_pageno"
  const char* prefix = nullptr;  // contents written before the text object
  const char* suffix = nullptr;  // and after it
};

// With a page-merge record: composes the page's text and writes it onto the
// page (the record is opened on the page and finished). Without one:
// measures it into *rect. False when nothing was written or measured (a null
// page, or a page that "EveryNPages" skips).
bool AddNumberProcessor(PDPage page, const SAddNumberPlan& plan);

// Where one line goes: the parameters read once.
struct SAddTextPlacement {
  ASInt32 fontCode = kTimesRoman;
  double size = 12;
  ASInt32 align = 0;  // EWhatPageAlign
  double xOff = 18, yOff = 18;
  ASInt32 rotate = 0;  // EWhatRotate
  std::string colour;  // colour string; empty: none
  bool regInk = false;
};
SAddTextPlacement AddTextPlacementFromParams(SZvCab* params);
SAddTextPlacement AddTextPlacementFromParams(const SAddNumbersParams& params);

// Writes one line in a standard font (text already in the encoding's bytes)
// on the record's open page: open mark, prefix, text object, suffix, EMC.
void AddPageNumberText(SPageMergeInfo* merge, const SAddTextPlacement& place, const std::string& bytes,
                       EEncodingCode encoding, const char* tag, const char* prefix, const char* suffix);
// Writes one line in an embedded font (UTF-8 text); a text the font cannot
// set raises the refusal naming its first such character, before anything
// of the mark is written.
void AddPageNumberTextWithEmbeddedFont(SPageMergeInfo* merge, SFontEmbedInfo* font, const SAddTextPlacement& place,
                                       const char* text, const char* tag, const char* prefix, const char* suffix);
// Writes the open mark: "/VELM_pageno" or the tag, with the record's BDC
// extra as property list when it has one.
void PageNumberTextWriteOpenMark(SPageMergeInfo* merge, const char* tag);

// The bytes and encoding of a UTF-8 text in a standard font, taken in its
// composed form: UCS-2 for the default Japanese font, Mac Roman when it
// holds the text, else Windows ANSI ("?" for what the encoding lacks).
std::string AddTextEncode(ASInt32 fontCode, const char* text, EEncodingCode* encoding);

// The placement: the origin (16.16, in *x and *y, offsets in) of a line of
// the width on a page of the displayed size, and the turn's matrix (identity
// for "R0" and "Other").
void AddTextPlace(const SAddTextPlacement& place, ASFixed width, const ASFixedPoint& pageSize, ASFixed* x, ASFixed* y,
                  SZvDoubleMatrix* matrix);

// ---- Add-text records: one font for many texts (data merge, font samples)
struct SAddTextInfo {
  PDDoc doc = nullptr;
  std::string font;  // font value; "TR" when none was given
  bool baseFont = true;
  std::string charSet;  // every character the texts may hold
  bool hasCharSet = false;
  char substitutionChar = '?';
  ASInt32 flags = 0;
  ASInt32 firstPageOffset = 0;
  const char* tag = nullptr;  // lent; written in place of "/VELM_pageno"
  SFontEmbedInfo* embedded = nullptr;
  STxtSubInfo* substitution = nullptr;
  SPageMergeInfo* merge = nullptr;  // lent
};

// What an add-text record is made for.
struct SAddTextInfoPlan {
  PDDoc doc = nullptr;
  const char* font = nullptr;     // font value; null: "TR"
  const char* charSet = nullptr;  // every character the texts may hold; null: not known
  char substitutionChar = '?';    // set for what the font lacks; 0: such a text is refused
  ASInt32 firstPageOffset = 0;
  ASInt32 flags = 0;                // font embedding flags
  SPageMergeInfo* merge = nullptr;  // lent
  const char* tag = nullptr;        // lent; written in place of "/VELM_pageno"
};
// A new record; null when the system font cannot be prepared (the reason is
// then in error, cut to errorSize - 1). The caller owns it.
SAddTextInfo* NewAddTextInfo(const SAddTextInfoPlan& plan, char* error, size_t errorSize);
// Frees the record; with discardFont false the embedded font is first
// finalised into the document. Null is ignored.
void DestroyAddTextInfo(SAddTextInfo* info, bool discardFont);
struct AddTextInfoDeleter {
  void operator()(SAddTextInfo* i) const { DestroyAddTextInfo(i, false); }
};
using AddTextInfoPtr = std::unique_ptr<SAddTextInfo, AddTextInfoDeleter>;
// Writes the text (an absent or empty one writes nothing) on the page; false
// when the record, the page or the record's page-merge record is missing.
// A character the record's embedded font cannot set becomes the record's
// substitution character, or, when it has none (0), raises the refusal.
bool AddTexttoPage(SAddTextInfo* info, PDPage page, SZvCab* params, const char* text, const char* prefix,
                   const char* suffix);
// The same with the parameters read already (a merge sets many texts with one set).
bool AddTexttoPage(SAddTextInfo* info, PDPage page, const SAddNumbersParams& params, const char* text,
                   const char* prefix, const char* suffix);
// Measures the text on the page of the record's document; false without a
// record or document. With pageSize (the page's AddTextPageSize, read once
// for the many texts measured on one page) the page's size is not read again.
bool AddTextGetMeasurement(SAddTextInfo* info, ASInt32 pageIndex, SZvCab* params, const char* text, SAddTextRect* rect);
bool AddTextGetMeasurement(SAddTextInfo* info, ASInt32 pageIndex, const SAddNumbersParams& params, const char* text,
                           SAddTextRect* rect, const ASFixedPoint* pageSize = nullptr);
// The size texts on the page are placed against: its crop box as displayed.
ASFixedPoint AddTextPageSize(PDPage page);
// True when a text measured at rect (AddNumberProcessor's or
// AddTextGetMeasurement's rectangle) runs past the edge of the page it was
// measured on (its crop box as seen) along its line: every command that
// sticks text on asks about it with ConfirmTextOffThePage before it changes a
// page.
bool AddTextRunsOffThePage(const SAddNumbersParams& params, const SAddTextRect& rect);
// Asks whether to stick on a text that runs off the edge of page number
// (from 1): true to go on (the answer without a user), false to stop.
bool ConfirmTextOffThePage(ASInt32 number);

// The width in points of the text as the record measures it on a page that
// "EveryNPages" does not skip: the page's size and place play no part, so
// many texts of one layout are measured without their page.
double AddTextGetWidth(SAddTextInfo* info, const SAddNumbersParams& params, const char* text);
const char* AddTextInfoGetAllChars(SAddTextInfo* info);

// Measures the parameters' ".PreviewText" on the page (acquired and released
// here); false when nothing was measured.
bool AddNumberGetPositions(PDDoc doc, ASInt32 pageIndex, SZvCab* params, SFontEmbedInfo* font,
                           STxtSubInfo* substitution, ASInt32 firstPageOffset, SAddTextRect* rect);
// A new substitution context when a document is given and Before or After may
// hold placeholders; else null. The caller owns it.
STxtSubInfo* NewTxtSubInfoForAddNumberParams(PDDoc doc, SZvCab* params);
