// Mouse tools of the view table: registration by type, the active, last
// active and default tools, and the clicks and cursor questions that the
// user interface hands to the active tool.
//
// The host registers its own default tool, the hand, which takes clicks
// without doing anything (scrolling is the page widget's own business).
#include <algorithm>

#include "HostImpl.h"
#include "HostView.h"
#include "HostViewUi.h"

namespace zvhost {

namespace {

struct ToolState {
  std::vector<AVTool> tools;
  AVTool active = nullptr;
  AVTool last = nullptr;
  AVTool defaultTool = nullptr;
  bool activePersistent = false;
};

ToolState& Tools() {
  static ToolState state;
  return state;
}

ASAtom HandType(AVTool) { return ASAtomFromString("Hand"); }
ASBool HandClick(AVTool, AVPageView, ASInt32, ASInt32, ASInt16, ASInt16) { return true; }
ASBool HandCursor(AVTool, AVPageView, ASInt32, ASInt32) {
  AVSysSetCursor(AVSysGetStandardCursor(kAVCursorHand));
  return true;
}

AVToolRec gHandTool{sizeof(AVToolRec), nullptr, nullptr, &HandClick, &HandCursor, &HandType, nullptr, nullptr, nullptr};

ASAtom TypeOf(AVTool tool) {
  if (tool == nullptr || tool->GetType == nullptr) return ASAtomNull;
  return tool->GetType(tool);
}

}  // namespace

void HostRegisterStandardTools() {
  ToolState& t = Tools();
  if (t.defaultTool != nullptr) return;
  t.tools.push_back(&gHandTool);
  t.defaultTool = &gHandTool;
  t.active = &gHandTool;
}

void AVAppRegisterTool(AVTool tool) {
  HostRegisterStandardTools();
  if (tool == nullptr || tool->GetType == nullptr) ASRaise(ErrBuildCode(ErrAlways, ErrSysAcroView, genErrBadParm));
  auto& tools = Tools().tools;
  const ASAtom type = TypeOf(tool);
  // A tool of the same type replaces the earlier one.
  for (auto& t : tools) {
    if (TypeOf(t) == type) {
      if (Tools().active == t) Tools().active = tool;
      t = tool;
      return;
    }
  }
  tools.push_back(tool);
}

AVTool AVAppGetToolByName(ASAtom type) {
  HostRegisterStandardTools();
  for (AVTool t : Tools().tools)
    if (TypeOf(t) == type) return t;
  return nullptr;
}

void AVAppSetActiveTool(AVTool tool, ASBool persistent) {
  HostRegisterStandardTools();
  ToolState& t = Tools();
  if (tool == nullptr) tool = t.defaultTool;
  if (tool->IsEnabled != nullptr && !tool->IsEnabled(tool)) return;
  if (tool == t.active) {
    t.activePersistent = persistent != 0;
    return;
  }
  AVTool previous = t.active;
  if (previous != nullptr && previous->Deactivate != nullptr) previous->Deactivate(previous);
  t.last = previous;
  t.active = tool;
  t.activePersistent = persistent != 0;
  if (tool->Activate != nullptr) tool->Activate(tool, persistent);
}

AVTool AVAppGetActiveTool() {
  HostRegisterStandardTools();
  return Tools().active;
}

AVTool AVAppGetLastActiveTool() {
  HostRegisterStandardTools();
  return Tools().last ? Tools().last : Tools().defaultTool;
}

AVTool AVAppGetDefaultTool() {
  HostRegisterStandardTools();
  return Tools().defaultTool;
}

bool HostToolClick(AVPageView view, ASInt32 x, ASInt32 y, ASInt16 flags, ASInt16 clickCount) {
  AVTool tool = AVAppGetActiveTool();
  if (view == nullptr || tool == nullptr || tool->DoClick == nullptr) return false;
  const bool taken = tool->DoClick(tool, view, x, y, flags, clickCount) != 0;
  // A tool that is not persistent gives way to the default after one use.
  ToolState& t = Tools();
  if (t.active == tool && !t.activePersistent && tool != t.defaultTool && tool->IsPersistent != nullptr &&
      !tool->IsPersistent(tool)) {
    AVAppSetActiveTool(t.defaultTool, true);
  }
  return taken;
}

bool HostToolAdjustCursor(AVPageView view, ASInt32 x, ASInt32 y) {
  AVTool tool = AVAppGetActiveTool();
  if (view == nullptr || tool == nullptr || tool->AdjustCursor == nullptr) return false;
  return tool->AdjustCursor(tool, view, x, y) != 0;
}

}  // namespace zvhost
