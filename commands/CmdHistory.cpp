// The history controller and history records: see CmdHistory.h.
#include "commands/CmdHistory.h"

#include <set>
#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdListDoc.h"
#include "commands/CommandSeams.h"
#include "commands/ProcMan.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/xml/ZvCabXML.h"
#include "host/api/Notifications.h"
#include "pdf/DateStamps.h"

namespace {

// Logs commands into the documents they worked on, by way of a controller cabinet that holds a
// pending record for each run in progress. The start of a run raises the token, files copies under
// it and leaves controller and token in the process cabinet, where the calls for commit and end
// find them again. A good end turns the pending record into a history record and, when it may be
// stored, appends it to the document's list; a failed end just drops it. The token counts depth
// and is no serial number, so runs must end in the reverse order of their starts.
std::string TokenKey(ASInt32 token) { return std::to_string(token); }

// Null for a run started without a controller and also after either end call, which removes the
// entry; a second end therefore does nothing.
SZvCab* ControllerOf(SZvCab* process) {
  return static_cast<SZvCab*>(ZvCabGetPointerNamedType(process, "Work:CommandListController", kTypeZvCab));
}

// A run without play control, or at level 0, is an outermost one. A nested run still gets a record
// built, but BuildHistoryRecord marks it for storing only when bit 8 of gXMLEmbedMode is set.
bool IsNestedRun(SZvCab* params) {
  SZvCab* play = static_cast<SZvCab*>(ZvCabGetPointerNamedType(params, ".PlayControl", kTypeZvCab));
  return play && ZvCabGetInt(play, "NestingLevel", 0) > 0;
}

// A record of the command: "Category", "Provider", "Command", "Version" (when
// the manager has an int one), a copy of the parameters and their "Desc".
SZvCab* NewRecordOfCommand(ECmdItemCategory category, SZvCab* identity, SZvCab* manager, SZvCab* params) {
  SZvCab* record = ZvCabNewInner();
  CmdItemSetCategory(record, category);
  ZvCabPutCab(record, "Provider", ZvCabDup(identity));
  ZvCabPutAtom(record, "Command", ZvCabGetAtom(manager, "Key", ASAtomNull));
  // The type is asked first because the default of the read below would otherwise write version 1
  // for a manager that has none.
  if (ZvCabGetType(manager, "Version") == zvCabTypeInt)
    ZvCabPutInt(record, "Version", ZvCabGetInt(manager, "Version", 1));
  ZvCabPutCab(record, "Params", ZvCabDup(params));
  // Described from the record's own copy, so a describer that alters its parameters leaves the
  // caller's untouched.
  ZvCabPutCab(record, "Desc", CmdMgrDescribe(manager, ZvCabGetCab(record, "Params")));
  return record;
}

// Builds the history record of a pending record, or null when the run must
// not be logged. *store tells whether it goes into the document.
SZvCab* BuildHistoryRecord(SZvCab* pending, SZvCab* process, PDDoc target, bool* store) {
  SZvCab* params = ZvCabGetCab(pending, "Params");
  SZvCab* manager = ZvCabGetCab(pending, "Command");
  SZvCab* identity = ZvCabGetCab(pending, "Identity");
  // The start of a run leaves out whatever it was not given, so each part may be missing; a
  // controller without an identity, for one, logs nothing.
  if (params == nullptr || manager == nullptr || identity == nullptr || target == nullptr) return nullptr;
  if (ZvCabGetBool(params, "Params:SuppressLog", false)) return nullptr;
  // Asked with the parameters of this run, since the property may depend on them. On this and the
  // earlier returns *store is not written, so callers set it to false first.
  if (ProcManBoolProperty(manager, "Control:Props:IgnoreInList", params)) return nullptr;
  *store = !IsNestedRun(params) || (gXMLEmbedMode & 8) != 0;
  SZvCab* record = NewRecordOfCommand(kCmdCatHistoryItem, identity, manager, params);
  if (SZvCab* result = ZvCabGetCab(process, "Result")) ZvCabPutCab(record, "Result", ZvCabDup(result));
  char stamp[32];
  ZvCabPutStringCopy(record, "Instance:Time", GetAcrobatTimeStamp(stamp, sizeof stamp));
  return record;
}

// The documents whose damaged history the user has heard of in this run. A
// closed document leaves the set, so one opened later at its address is told
// again.
std::set<PDDoc>& DamagedReported() {
  static std::set<PDDoc> reported;
  return reported;
}

// Hears of every closing document, reported or not; erasing an address that is not in the set does
// nothing.
void ForgetClosedDoc(PDDoc doc, void*) { DamagedReported().erase(doc); }

// The user hears of a damaged history once per document and run: a document
// whose history keeps being damaged (a tool of someone else's that rewrites
// it) would otherwise report it on every command.
void ReportDamagedListOnce(PDDoc doc, const std::string& firstBad) {
  // The static's initialiser runs once, at the first report and before the insertion below, so no
  // address enters the set without the notification that removes it.
  static const bool registered = [] {
    AVAppRegisterNotification(PDDocWillCloseNSEL, ASAtomFromString("VelmarFolidorPlus5"),
                              reinterpret_cast<void*>(&ForgetClosedDoc), nullptr);
    return true;
  }();
  (void)registered;
  // insert tells by its second member whether the document was new to the set; for one already in
  // it no message appears.
  if (DamagedReported().insert(doc).second)
    ErrMessageUTF8((GetSystemMessage("cmdlist.err.damagedkept") + ZvCabFirstBadSentence(firstBad)).c_str());
}

}  // namespace

SZvCab* DefaultCommandListController() {
  static SZvCab* controller = nullptr;
  if (controller == nullptr) {
    controller = ZvCabNewInner();
    ZvCabPutInt(controller, "CommandToken", 0);
  }
  return controller;
}

void CommandListControllerSetCmdColl(SZvCab* controller, SZvCab* collection) {
  SZvCab* identity = collection ? ZvCabGetCab(collection, "_CollectionIdentity") : nullptr;
  // Without an identity in the collection the controller keeps the one it had.
  if (controller == nullptr || identity == nullptr) return;
  ZvCabPutCab(controller, "Identity", ZvCabDup(identity));
}

ASInt32 CommandListControllerStartCommand(SZvCab* controller, SZvCab* manager, SZvCab* process, SZvCab* params) {
  // An outer run gets 1 and a run started inside it 2; when the inner one ends the counter is back
  // at 1, and the next inner run gets 2 again.
  const ASInt32 token = ZvCabGetInt(controller, "CommandToken", 0) + 1;
  ZvCabPutInt(controller, "CommandToken", token);
  SZvCab* pending = ZvCabNewInner();
  // Copies, because the record is built at the end of the run, when the process may have changed
  // its parameters.
  if (manager) ZvCabPutCab(pending, "Command", ZvCabDup(manager));
  if (params) ZvCabPutCab(pending, "Params", ZvCabDup(params));
  if (SZvCab* identity = ZvCabGetCab(controller, "Identity")) ZvCabPutCab(pending, "Identity", ZvCabDup(identity));
  ZvCabPutCab(controller, TokenKey(token).c_str(), pending);
  // The process merely points at the controller, which therefore has to outlive it.
  ZvCabPutPointerNamedType(process, "Work:CommandListController", kTypeZvCab, controller, nullptr);
  ZvCabPutInt(process, "Work:CommandListControllerToken", token);
  return token;
}

void CommandListControllerEndCommandOk(SZvCab* process) {
  SZvCab* controller = ControllerOf(process);
  if (controller == nullptr) return;
  const ASInt32 token = ZvCabGetInt(process, "Work:CommandListControllerToken", 0);
  // Set from the run's own token instead of counted down, which restores the value that stood
  // before this run started.
  ZvCabPutInt(controller, "CommandToken", token - 1);
  const std::string key = TokenKey(token);
  // The pending record goes whatever happens below.
  ZvCabPtr pending(ZvCabDetachCab(controller, key.c_str()));
  // Cut before any logging, so that a later end or commit with this process finds no controller
  // and returns.
  ZvCabRemove(process, "Work:CommandListController");
  if (!pending) return;
  PDDoc target = ProcManGetTargetPDDoc(process);
  // A run that names no target is logged into the front document; with none open,
  // BuildHistoryRecord gets a null target and nothing is logged.
  if (target == nullptr) {
    if (AVDoc front = AVAppGetActiveDoc()) target = AVDocGetPDDoc(front);
  }
  bool store = false;
  ZvCabPtr record(BuildHistoryRecord(pending.get(), process, target, &store));
  if (!record) return;
  // Called for nested runs too, whose record may not be stored, and before the release below gives
  // the record away.
  ManualImpositionFamilyLogCommand(target, record.get());
  if (store) CommandListControllerAddCommandRecord(target, record.release());
}

void CommandListControllerEndCommandFail(SZvCab* process) {
  SZvCab* controller = ControllerOf(process);
  if (controller == nullptr) return;
  const ASInt32 token = ZvCabGetInt(process, "Work:CommandListControllerToken", 0);
  ZvCabPutInt(controller, "CommandToken", token - 1);
  ZvCabRemove(controller, TokenKey(token).c_str());
  ZvCabRemove(process, "Work:CommandListController");
}

void CommandListControllerCommitCommandForPDDoc(PDDoc doc, SZvCab* process) {
  SZvCab* controller = ControllerOf(process);
  if (controller == nullptr) return;
  const ASInt32 token = ZvCabGetInt(process, "Work:CommandListControllerToken", 0);
  // Borrowed, not detached: the pending record stays for the end of the run and for commits into
  // other documents.
  SZvCab* pending = ZvCabGetCab(controller, TokenKey(token).c_str());
  if (pending == nullptr) return;
  bool store = false;
  ZvCabPtr record(BuildHistoryRecord(pending, process, doc, &store));
  if (record && store) CommandListControllerAddCommandRecord(doc, record.release());
}

void CommandListControllerAddCommandRecord(PDDoc doc, SZvCab* record) {
  // Owned from the first line on, so the early return and an error while reading or storing
  // destroy the record as well.
  ZvCabPtr owned(record);
  if (gXMLEmbedMode & 4) return;  // the document's list is left exactly as it is
  std::string description;
  ZvCabPtr list;
  if (PDDocHasCommandList(doc)) {
    std::string firstBad;
    // The description is filled in even when the list proves damaged, so the new list started
    // below carries the old text on.
    list.reset(PDDocGetCommandListAsZvCab(doc, &description, &firstBad));
    if (!list) {
      // Never overwrite what cannot be read: it stays in the document beside the new list.
      PDDocSetAsideCommandList(doc);
      ReportDamagedListOnce(doc, firstBad);
    }
  } else {
    description = GetSystemMessage("cmd.list.1.a.1");
  }
  // Reached without a list in two cases: the document had none, or its damaged one has just been
  // set aside.
  if (!list) {
    list.reset(ZvCabNewInner());
    CmdItemSetCategory(list.get(), kCmdCatHistoryList);
  }
  ZvCabPutCabAnon(list.get(), owned.release());
  // The whole list is written anew for each record; the new record went into it at the end.
  PDDocStoreCommandListFromZvCab(doc, list.get(), description.c_str(), CommandListStoreWithoutAttachment());
}

SZvCab* CmdMgrDescribe(SZvCab* manager, SZvCab* params) {
  auto describer = reinterpret_cast<CmdMgrDescriberProc>(
      ZvCabGetFunctionPointerNamedType(manager, "Describer", kTypeCmdMgrDescriberProc));
  SZvCab* lines = describer ? describer(manager, params) : nullptr;
  // Never null, so the "Desc" of a record can be put without a test.
  return lines ? lines : ZvCabNewInner();
}

SZvCab* CommandListBuildCommandRecord(SZvCab* collection, ECmdItemCategory category, const char* keyText,
                                      SZvCab* params) {
  if (collection == nullptr) collection = GetDefaultCmdColl();
  if (params == nullptr || collection == nullptr || keyText == nullptr) return nullptr;
  SZvCab* manager = CmdCollFindCommand(collection, ASAtomFromString(keyText));
  SZvCab* identity = ZvCabGetCab(collection, "_CollectionIdentity");
  if (manager == nullptr || identity == nullptr) return nullptr;
  SZvCab* record = NewRecordOfCommand(category, identity, manager, params);
  // Here such a command is marked, whereas BuildHistoryRecord refuses it: a list built by hand
  // keeps the record and shows it as ignored.
  if (ProcManBoolProperty(manager, "Control:Props:IgnoreInList", params)) ZvCabPutBool(record, "Ignore", true);
  return record;
}
