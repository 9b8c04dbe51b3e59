// The Message command: see MessageCommand.h.
#include "commands/MessageCommand.h"

#include <string>

#include "commands/CmdColl.h"
#include "commands/ProcMan.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlPlatform.h"

namespace {

// Lets a command list show a text while it is replayed, either going on or ending the run there.
// The dialog writes "Message" and "Type" into the step's parameters, the start callback reads them
// back under "Params:" of the process, and the describer reads them for the list display. All
// three share these key names and the type atoms' spelling, so a change to one has to be made in
// the others.
constexpr short kOkId = 1;
constexpr short kCancelId = 2;
constexpr short kMessageId = 3;
constexpr short kErrorId = 4;
constexpr short kNoteId = 5;
constexpr char kRequiredFeature[] = "vf5base2[VF 5.0/VBF 5.0 alpha]";

// Gives the type as text so that callers can compare it with plain literals. A missing atom, or
// one without a string, becomes an empty string, which callers treat like "Error".
std::string TypeName(SZvCab* params) {
  const ASAtom type = ZvCabGetAtom(params, "Type", ASAtomNull);
  const char* text = type == ASAtomNull ? nullptr : ASAtomGetString(type);
  return text ? text : "";
}

}  // namespace

SZvCab* NewCmdMgrForMessageCommand() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.messagecommand", "Message");
  // The run looks its stages up by key, so this has to stay the exact name it calls. With no
  // per-page stage registered, the text is shown once per run, not once per page.
  CmdPutCallback(manager, "Control:Start", MessageCommandCallBackStart);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  CmdMgrSetUI(manager, CmdMgrMessageCommandUI);
  CmdMgrSetDescriber(manager, CmdMgrMessageCommandDescriber);
  return manager;
}

EProcManOutcome MessageCommandCallBackStart(SZvCab* process, SZvCab* argument) {
  const char* message = ZvCabGetString(process, "Params:Message");
  // The fallback covers only an absent key; a stored empty string is shown as it is.
  const std::string text = message ? message : "Missing message";
  const std::string type = TypeName(ZvCabGetCab(process, "Params"));
  // A note or a warning is shown as what it is and the run goes on: only an
  // error (or a step of another type) is a failure that stops the list.
  if (type == "Note") {
    NoteMessageUTF8(text.c_str());
    return kProcManDone;
  }
  if (type == "Warning") {
    WarnMessageUTF8(text.c_str());
    return kProcManDone;
  }
  ErrMessageUTF8(text.c_str());
  // Marked here because the run, on a stopped result alone, would cancel without a reason. This
  // way the message itself is kept as the reason.
  ProcManMarkCancelProcess(process, text.c_str());
  return kProcManStopped;
}

int MessageCommandMessageChanged(SMacDialogInfo* window, int controlId, int trigger, void* element) {
  const std::string text = MacCocoaDialogGetItemTextString(window, controlId);
  // Only whether the length is zero matters here: "A" gives 1 and enables OK, an empty field gives
  // 0 and disables it. A single space also counts as text.
  const std::size_t cut = UTF8CutLength(text.c_str(), text.size(), 1000);
  ZvCtlEnableOrDisableElemById(window, ZvCtlDataForDialog(window), kOkId, cut > 0);
  return zvCtlCbGoOn;
}

ASBool CmdMgrMessageCommandUI(SZvCab* manager, SZvCab* params) {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.messagecommand.title"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.messagecommand.1"), nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("uivf.seq.prompttext"), nullptr);
  SZvCtlElem* edit = ZvCtlAddNewElement(d, zvCtlEditText, 0, kMessageId, "", nullptr);
  ZvCtlSetExportKeyEditString("Message", 0, edit);
  ZvCtlForceElementSize(550, 0, edit);
  ZvCtlSetActionCallback(edit, zvCtlTrigTextChanged, MessageCommandMessageChanged, edit);
  // Loading is handled as well as typing, so OK has the right state before the first keystroke.
  ZvCtlSetActionCallback(edit, zvCtlTrigAfterLoad, MessageCommandMessageChanged, edit);
  const ASAtom group = ASAtomFromString("Type");
  // Preselected to agree with the replay, where a step without a type acts as an error.
  SZvCtlElem* error = ZvCtlAddNewElement(d, zvCtlRadioButton, zvCtlFlag_Initially, kErrorId,
                                         GetSystemMessage("dlg.messagecommand.2"), nullptr);
  ZvCtlRadioButtonSetGroup2(group, d, ZvCtlSetExportKeyAtom("Type", ASAtomFromString("Error"), error));
  SZvCtlElem* note =
      ZvCtlAddNewElement(d, zvCtlRadioButton, 0, kNoteId, GetSystemMessage("dlg.messagecommand.3"), nullptr);
  ZvCtlRadioButtonSetGroup2(group, d, ZvCtlSetExportKeyAtom("Type", ASAtomFromString("Note"), note));
  SZvCtlElem* ok = ZvCtlAddNewElement(d, zvCtlPushButton, 0, kOkId, GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionId(ok, zvCtlTrigClick, zvCtlActVerifyStoreEnd, kOkId);
  SZvCtlElem* cancel =
      ZvCtlAddNewElement(d, zvCtlPushButton, 0, kCancelId, GetSystemMessage("common.button.cancel"), nullptr);
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, kCancelId);
  ZvCtlDialogSuggestSize(d, 584, 0);

  SZvCtlData* data = ZvCtlCreateData(d);
  // Declared after the dialog, so the run data is destroyed before the dialog it was created from,
  // on every return path.
  struct DataDeleter {
    SZvCtlData* data;
    ~DataDeleter() { ZvCtlDestroyData(data); }
  } dataHolder{data};
  ZvCtlDataSetExportCab(data, params, nullptr);
  ZvCabPutBool(data->runCab, "Interactive", ZvCabGetBool(params, "Interactive", true));
  // Any result other than OK leaves before "Requires" is written.
  if (ZvCtlPlatformTestModal(data, nullptr) != kOkId) return false;
  ZvCabPutStringCopy(params, "Requires", kRequiredFeature);
  return true;
}

SZvCab* CmdMgrMessageCommandDescriber(SZvCab* manager, SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  std::string label = GetSystemMessage("uivf.seq.prompttext");
  CleanedUpFinalUTF8BytesTerm(label.data());  // a label cut inside a character loses the piece
  std::string first = label.c_str();
  if (const char* message = ZvCabGetString(params, "Message")) first += message;
  // The limit covers label and message together: a 20-byte label with a 1000-byte ASCII message
  // makes 1020 bytes, of which 999 stay, so the message loses its last 21.
  first.resize(UTF8CutLength(first.c_str(), first.size(), 999));
  ZvCabPutStringCopyNumKey(lines, 0, first.c_str());
  const std::string type = TypeName(params);
  const char* kind = type.empty() || type == "Error" ? "dlg.messagecommand.2"
                     : type == "Note"                ? "dlg.messagecommand.3"
                                                     : "common.unknownorbad";
  ZvCabPutStringCopyNumKey(lines, 1, GetSystemMessage(kind));
  return lines;
}
