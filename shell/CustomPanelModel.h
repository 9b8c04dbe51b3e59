// Custom button panels: the panel record, its flat element list with its
// editing operations, the action strings buttons carry, the panel's text
// form ("lines": one TAB-separated line per element plus global lines) and
// the built-in standard panel.
#pragma once

#include "core/cabinet/ZvCab.h"
#include "shell/ImpCommands.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SFlexibuttonElem;
struct SFlexibuttonInfo;

// What a click on an element runs: (execData, element, click atom, unused).
using FlexibuttonExecProc = void (*)(const char* execData, SFlexibuttonElem* elem, ASAtom what, void* unused);

enum EFlexibuttonInfoDisplayMode : ASInt32 {
  kFlexDisplayInControlPanel = 0,
  kFlexDisplayPanelWindow = 1,
  kFlexDisplayEditorPreview = 2
};

struct SFlexibuttonElem {
  std::string label;
  FlexibuttonExecProc execProc = nullptr;
  std::string execData;
  SFlexibuttonInfo* panel = nullptr;
  SFlexibuttonElem* prev = nullptr;
  SFlexibuttonElem* next = nullptr;
  void* ctlElem = nullptr;
  ASInt16 highlighted = 0;
  ASInt32 inGroup = 0;
  ASInt16 isGroup = 0;
  ASInt16 isAutomatic = 0;
};

inline constexpr ASInt32 kFlexNoLoadedValue = -9999;

struct SFlexibuttonInfo {
  SFlexibuttonInfo* next = nullptr;
  SFlexibuttonInfo* prev = nullptr;
  // Options from "XOPT" lines in first-seen order, one per key.
  std::vector<std::pair<std::string, std::string>> options;
  EFlexibuttonInfoDisplayMode displayMode = kFlexDisplayInControlPanel;
  SFlexibuttonElem* first = nullptr;
  SFlexibuttonElem* last = nullptr;
  std::unique_ptr<std::string> panelName;
  ASInt32 posX = 0, posY = 0, width = 0, height = 0;
  ASInt16 savePosOnClose = 0;
  ASInt32 loadedPosX = kFlexNoLoadedValue, loadedPosY = kFlexNoLoadedValue;
  ASInt32 loadedWidth = kFlexNoLoadedValue, loadedHeight = kFlexNoLoadedValue;
  // Geometry cabinet of the record's window ("PosX", "PosY", ".Width", ".Height").
  ZvCabPtr posCab{ZvCabNewInner()};
  void* window = nullptr;
  // Value cabinet of that window while it is open.
  ZvCabPtr exportCab;
  ASInt16 closing = 0;
};

// Head of the chain of all live records, newest first.
extern SFlexibuttonInfo* gFlexibuttonInfoChain;

// The procedure every element read from lines carries; the action string
// tells what it does.
void ExecStringFlexibuttonProc(const char* execData, SFlexibuttonElem* elem, ASAtom what, void* unused);

// Elements and records.
SFlexibuttonElem* NewFlexibuttonElem(const char* label, FlexibuttonExecProc execProc, const char* execData,
                                     ASInt32 inGroup, ASInt16 isGroup);
SFlexibuttonElem* DuplicateFlexibuttonElem(const SFlexibuttonElem* elem);
// Unlinks the element from its panel or chain and frees it.
void DestroyFlexibuttonElem(SFlexibuttonElem* elem);
SFlexibuttonInfo* NewFlexibuttonInfo();
void DestroyFlexibuttonInfo(SFlexibuttonInfo* info);
struct FlexibuttonInfoDeleter {
  void operator()(SFlexibuttonInfo* info) const { DestroyFlexibuttonInfo(info); }
};
using FlexibuttonInfoPtr = std::unique_ptr<SFlexibuttonInfo, FlexibuttonInfoDeleter>;

// The next live record after `after` (or from the newest) with exactly this name.
SFlexibuttonInfo* FlexibuttonInfoWithPanelName(const char* name, SFlexibuttonInfo* after);
void FlexibuttonInfoSetPanelName(SFlexibuttonInfo* info, const char* name);
bool FlexInfoBoxNameExists(const SFlexibuttonInfo* info, const char* title);
SFlexibuttonElem* FlexibuttonsFindGroupBox(const SFlexibuttonInfo* info, const char* title);

// List editing.
void AddFlexibuttonElem(SFlexibuttonInfo* info, SFlexibuttonElem* elem, SFlexibuttonElem* after);
void AddFlexibuttonElem_AfterAsChild(SFlexibuttonInfo* info, SFlexibuttonElem* elem, SFlexibuttonElem* after);
void AddFlexibuttonElem_BeforeAsChild(SFlexibuttonInfo* info, SFlexibuttonElem* elem, SFlexibuttonElem* before);
void AddFlexibutton_EntireGroupAfter(SFlexibuttonInfo* info, SFlexibuttonElem* header, SFlexibuttonElem* after);
void FlexibuttonInfo_IntegrityCheck(SFlexibuttonInfo* info);
bool FlexElemMoveUp(SFlexibuttonElem* elem);
bool FlexElemMoveDown(SFlexibuttonElem* elem);

// Action strings: elements separated by ":", a backslash makes the next
// character literal. Names are escaped (":" and "\" get a backslash);
// command names are written as they stand.
std::unique_ptr<std::string> FlexibuttonActionGetNthElement(const char* action, int n);
void StrAppendEscapeOneChar(std::string& out, const char* name);
// "PlaySequence:" key ":" category ":" sequence: the button names its
// sequence by the category's key in the sequences library's category list
// (what the category is stored under), its whole name and the sequence's
// whole name (VFMemoryFindSequenceRef reads them). Buttons stored before
// keys were have an empty key ("PlaySequence::Daily:Morning").
std::string CommandStringForPlaySequence(const char* categoryKey, const char* category, const char* sequence);
EImpositionCommand FlexElemGetImpositionCommand(const SFlexibuttonElem* elem);

// Lines.
inline constexpr size_t kFlexQuadFieldMax = 999;
// The fields of one line (code, label, first and second argument, and the
// category key of a play-sequence line), each cut to kFlexQuadFieldMax bytes;
// anything after a fifth TAB is dropped. Readers of the four-field form
// drop the key and find the category by its name.
inline constexpr int kFlexQuadFields = 5;
struct SFlexiQuadFields {
  std::string f[kFlexQuadFields];
};
SFlexiQuadFields FlexibuttonSplitQuadLine(const std::string& line);
struct SFlexiQuad {
  const char* code;
  const char* label;
  const char* arg1;
  const char* arg2;
};
void FlexibuttonGenerateElemsFromFlexiQuadLines(SFlexibuttonInfo* info, const char* text, SFlexibuttonElem** lastOut,
                                                bool* severalOut);
// One element line with its LF; false (and an empty line) for an element
// that is not written.
bool FlexElemGenerateQuadLine(std::string& line, const SFlexibuttonElem* elem);
std::string FlexibuttonGenerateGlobalFlexiQuadLinesFromInfo(const SFlexibuttonInfo* info, bool useLoadedPos);
std::string FlexElemGenerateQuadLinesFromInfo(const SFlexibuttonInfo* info, bool useLoadedPos);
// Appends the elements of a table ending with a row whose code is null.
void CreateFlexibuttonsFromFlexiQuads(SFlexibuttonInfo* info, const SFlexiQuad* table, SFlexibuttonElem** lastOut);

// The built-in standard panel.
inline constexpr const char* kCustomControlPanelInternalName = " %) Custom [% ";
const SFlexiQuad* FlexibuttonStandardControlPanelQuads();
std::string FlexibuttonLinesForDefaultPanel();
SFlexibuttonInfo* FlexibuttonInfoForNewUnsavedCustomControlPanel();
const char* PanelTranslateInternalToDisplay(const char* name);
// The stored name of a shown name: the custom control panel's caption gives
// the internal name, any other name is itself.
const char* PanelTranslateDisplayToInternal(const char* name);
const char* CustomControlPanelLabelText();
const char* StandardControlPanelLabelText();
const char* CustomizePanelButtonText();
