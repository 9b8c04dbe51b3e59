// Host glue and text helpers: error strings registered from UTF-8, caseless
// search, trimming of formatted numbers, and the calls that only newer hosts
// offer, made only when the host offers them.
//
// The newer view calls are looked up by name, version and position in the
// view table "AcroView" and called through the procedure at that raw
// position; when the table or the position is missing (null or the filler
// 0xBAADF00D) they do nothing and answer false or null. The host's view table
// of version 0xC0003 must hold, at these positions, procedures of exactly
// these signatures (the view table's list declares them with these names):
//   587  void   AVAppGetVersionEx(AVVersionRec* version)   fills major, minor, micro, build
//                (record in host/api/AVTypes.h; looked up with version 0xC0000)
//   595  ASBool AVDocBringToFront(AVDoc doc)               true when the window came to the front
//   596  (not called by the glue)
//   597  AVIcon AVIconCreateFromPDF(PDDoc doc, ASInt32 pageNum, ASInt32 width, ASInt32 height)
//                the caller owns the icon; its presence is also what
//                ZvGlue_AVMethodsDec2015_Available tests
//   598  void   AVToolBarSetIcon(AVToolBar toolBar, AVIcon icon, AVIcon icon2)
//   599  void   AVAppBeginCommand()                        a command of the plug-in runs (pairs nest)
//   600  void   AVAppEndCommand()                          it ended
//
// The host text helpers (ASTextNewFromUTF8, the XAP metadata glue, menu items
// and window titles in UTF-8, path names from UTF-8) are declared in their own
// headers of this folder.
#pragma once

#include "host/api/ASTypes.h"
#include "host/api/HostTable.h"

// Positions of the newer view calls in "AcroView".
enum : ASUns32 {
  kAVSelAppGetVersionEx = 587,
  kAVSelDocBringToFront = 595,
  kAVSelIconCreateFromPDF = 597,
  kAVSelToolBarSetIcon = 598,
  kAVSelAppBeginCommand = 599,
  kAVSelAppEndCommand = 600,
};
inline constexpr ASVersion kAVVersionDec2015 = 0x000C0003;
inline constexpr ASVersion kAVVersionGetVersionEx = 0x000C0000;

// ---- Error strings

// Registers a UTF-8 error text with the host (the host's native encoding is
// UTF-8 here, so it passes unchanged); answers the new code.
ASErrorCode ASRegisterErrorStringUTF8(ASInt32 severity, const char* text);
// The code of an always-shown error registered once: registers `text` on the
// first call for this slot (`*slot` starts at 0) and answers the same code after.
ASErrorCode ASRegisterErrorStringOnce(ASErrorCode* slot, const char* text);
// The code of an always-shown error for a text that may vary: one code per
// distinct text, registered on its first use (null counts as the empty text).
ASErrorCode ASRegisterErrorStringForText(const char* text);

// ---- Text helpers

// First position of c in either letter case (ASCII); null when absent.
const char* StrIChar(const char* text, int c);
// First position of the pattern ignoring letter case in every script (the
// one Unicode case fold, core/text/CaseFold.h: "ärger" finds "Ärger", "strasse"
// finds "Straße"); the text itself for an empty pattern; null when absent
// (or a text is null). Every name filter searches with it.
const char* StrIStr(const char* text, const char* pattern);
// Trims a number formatted with decimals in place: trailing "0"s, then a
// trailing "."; "0" when nothing remains. A text without "." is left alone.
// Answers the text.
char* HPFTrim(char* text);
// Formats the value with "%.4f" and trims it (2.5, 3, 0; never "-0"). Writes
// into the buffer (at most size - 1 bytes, always terminated) or, with a null
// buffer, into a static buffer that the next such call overwrites. Answers
// the text written.
const char* TrimDouble(double value, char* buffer = nullptr, ASSize_t size = 0);

// ---- Host tables

// Finds a host table by name and version and keeps it in *cache (looked up
// only while *cache is null). With a position above 0, answers true only if
// that position holds a procedure.
bool ZvHFTLoaded(const char* name, ASVersion version, ASUns32 position, HFT* cache);

// ---- Newer view calls (false or null when the host lacks them)

// The host version (each pointer optional); false when the host cannot tell
// or its major version is 0.
bool ZvGlueAVAppGetVersionEx(ASUns32* major, ASUns32* minor, ASUns32* micro, ASUns32* build);
// True when the host offers the view calls added in December 2015.
bool ZvGlue_AVMethodsDec2015_Available();
// Brings the document's window to the front; the host's answer, false when not offered.
bool ZvGlueAVDocBringToFront(AVDoc avDoc);
// An icon drawn from a page of a PDF document (the caller owns it); null when not offered.
AVIcon ZvGlueAVIconCreateFromPDF(PDDoc doc, ASInt32 pageNum, ASInt32 width, ASInt32 height);
// Sets a tool bar's icons; false when not offered.
bool ZvGlueAVToolBarSetIcon(AVToolBar toolBar, AVIcon icon, AVIcon icon2);

// ---- The busy mark

// Marks a command of the plug-in running for the scope's lifetime, with the
// host's one busy mark (AVAppBeginCommand and AVAppEndCommand, when the host
// offers them): the host then holds closes of the window, a tab or the
// program, and saves, until the command has ended. Every command the
// plug-in dispatches or runs, from any source (menu, toolbar, control panel,
// custom panel, palette, sequence), runs inside one.
class ZvGlueCommandScope {
 public:
  ZvGlueCommandScope();
  ~ZvGlueCommandScope();
  ZvGlueCommandScope(const ZvGlueCommandScope&) = delete;
  ZvGlueCommandScope& operator=(const ZvGlueCommandScope&) = delete;

 private:
  bool began_ = false;
};
