// The masking-tape mouse tool (see MaskingTapeTool.h).
#include "marking/MaskingTapeTool.h"

#include "host/api/HostException.h"
#include "core/glue/Holders.h"
#include "marking/MaskingTapeDialog.h"
#include "marking/MaskingTapeEngine.h"
#include "pdf/PageBoxes.h"

namespace {

// Turns drags on a page view into pending masks and paints them over the page at each redraw. The
// rectangles live in the engine's chain; the state here holds only the tool record and two flags.
// InitMaskTool has to run first, since until then EnableMaskTool does nothing.
constexpr char kMaskToolType[] = "VELM_VelmarFolidorPlus5_MaskTool";
constexpr AVColorRec kWhite{2, {fixedOne, fixedOne, fixedOne, 0}};
constexpr AVColorRec kRed{2, {fixedOne, 0, 0, 0}};

struct SMaskToolState {
  AVToolRec tool{};
  ASAtom type = ASAtomNull;
  bool registered = false;
  bool deactivating = false;  // the dialog closes because another tool came
};

// The host is handed the address of the tool record and the active tool is compared with it, so
// the record must stay in one place.
SMaskToolState& State() {
  static SMaskToolState state;
  return state;
}

bool MaskToolIsActive() { return State().registered && AVAppGetActiveTool() == &State().tool; }

void MaskToolActivate(AVTool, ASBool) { StartAddMaskModelessDialog(nullptr, false); }

void MaskToolDeactivate(AVTool) {
  State().deactivating = true;
  // The guard clears the flag even if closing throws; left set, it would stop
  // NotifyMaskDialogBoxClosed from ever restoring a tool.
  ScopeGuard deactivated([] { State().deactivating = false; });
  CloseAddMaskModelessDialog();
}

ASAtom MaskToolGetType(AVTool) { return State().type; }

// The tool has no cursor of its own: the host's stays.
ASBool MaskToolAdjustCursor(AVTool, AVPageView, ASInt32, ASInt32) { return true; }

ASBool MaskToolIsEnabled(AVTool) { return AVAppGetActiveDoc() != nullptr; }

}  // namespace

bool InitMaskTool() {
  SMaskToolState& s = State();
  if (s.registered) return true;
  s.type = ASAtomFromString(kMaskToolType);
  s.tool = AVToolRec{};
  s.tool.size = sizeof(AVToolRec);
  s.tool.Activate = &MaskToolActivate;
  s.tool.Deactivate = &MaskToolDeactivate;
  s.tool.DoClick = &MaskToolDoClick;
  s.tool.AdjustCursor = &MaskToolAdjustCursor;
  s.tool.GetType = &MaskToolGetType;
  s.tool.IsEnabled = &MaskToolIsEnabled;
  AVAppRegisterTool(&s.tool);
  AVAppRegisterForPageViewDrawing(&OverlayPendingMask, nullptr);
  AVAppRegisterNotification(AVDocWillCloseNSEL, ASAtomFromString("VelmarFolidorPlus5"),
                            reinterpret_cast<void*>(&Mask1_AVDocWillCloseNotify), nullptr);
  s.registered = true;
  return true;
}

void EnableMaskTool() {
  // Activating the tool opens the dialog and the dialog activates the tool; this check ends the
  // circle.
  if (!State().registered || MaskToolIsActive()) return;
  AVAppSetActiveTool(&State().tool, false);
}

void NotifyMaskDialogBoxClosed() {
  // While another tool takes over, the host is switching already.
  if (State().deactivating || !MaskToolIsActive()) return;
  AVTool previous = AVAppGetLastActiveTool();
  if (previous == nullptr || previous == &State().tool) previous = AVAppGetDefaultTool();
  AVAppSetActiveTool(previous, true);
}

ASBool MaskToolDoClick(AVTool, AVPageView view, ASInt32 x, ASInt32 y, ASInt16, ASInt16) {
  AVDevRect dragged{};
  AVPageViewDragRect(view, x, y, &dragged);
  PDPage page = AVPageViewGetPage(view);  // the view keeps it; the mask takes its own reference
  // Both sides must coincide to count as a plain click: a drag from (10,10) to (10,40) has no
  // width but still adds a mask.
  if (page != nullptr && !(dragged.left == dragged.right && dragged.top == dragged.bottom)) {
    ASFixedRect rect{};
    AVPageViewDeviceRectToPage(view, &dragged, &rect);
    NormaliseRect(&rect);
    AddPendingMask(view, page, rect);
    AVPageViewInvalidateRect(view, &dragged);
  }
  UpdateAddMaskModelessDialog();
  AVPageViewDrawNow(view);
  return true;
}

void OverlayPendingMask(AVPageView view, AVDevRect*, void*) {
  if (!IsSomePendingMasks()) return;
  AVDoc doc = AVPageViewGetAVDoc(view);
  if (doc == nullptr) return;
  const PDDoc pdDoc = AVDocGetPDDoc(doc);
  const ASInt32 shown = AVPageViewGetPageNum(view);
  for (const SPendingMask& mask : PendingMasks()) {
    // Masks are matched by document and page number, not by the view they were drawn in, so a
    // second view of the same page shows them too.
    if (mask.page == nullptr || PDPageGetDoc(mask.page) != pdDoc || PDPageGetNumber(mask.page) != shown) continue;
    AVDevRect device{};
    // Converting from user space at every redraw keeps the box in place when the view is zoomed or
    // scrolled.
    AVPageViewRectToDevice(view, &mask.userRect, &device);
    AVPageViewSetColor(view, &kWhite);
    AVPageViewDrawRect(view, &device);
    // The outline comes after the fill, which would otherwise paint over it.
    AVPageViewSetColor(view, &kRed);
    AVPageViewDrawRectOutline(view, &device, 1, nullptr, 0);
  }
}

void Mask1_AVDocWillCloseNotify(AVDoc doc, void*) {
  // Remembered masks do not count here and outlive the close, which is harmless to the document
  // because they hold no page references.
  if (doc == nullptr || !AreAnyPendingMasksThisPageView(AVDocGetPageView(doc))) return;
  RemoveAllPendingMasks();
  // Nothing is left to apply: the palette says so at once.
  UpdateAddMaskModelessDialog();
}
