// The command collection, its identity and features, manager construction
// and the two runs of a manager: see CmdColl.h. The start-up registration
// and its table are in CmdRegistry.cpp.
#include "commands/CmdColl.h"

#include <new>
#include <string>

#include "commands/CmdHistory.h"
#include "commands/ProcMan.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/messages/ProductString.h"
#include "core/text/TextCompare.h"
#include "host/api/HostException.h"

namespace {
// Keeps one process-wide cabinet of managers filed under the text of their keys, and creates,
// finds, sorts and runs such managers. Functions that take a collection turn null into the default
// one, so they depend on PrepareDefaultCmdColl having run, and that in turn on the identity having
// been prepared before it. NewCmdMgr makes a manager, the two setters attach its procedures, and
// CmdCollAddCommand hands it to a collection. A run has two halves: CmdMgrRunUI decides whether
// the parameters survive the dialog, then CmdMgrRunProcess takes them over, wraps them in a
// process cabinet and gives that to ProcMan.
SZvCab* gDefaultCmdColl = nullptr;
// PrepareDefaultCmdColl hands this cabinet to the default collection, yet it is still read here
// afterwards, so "_CollectionIdentity" must not be replaced in that collection.
SZvCab* gDefaultCmdCollIdentity = nullptr;

const char* KeyText(ASAtom key) { return key == ASAtomNull ? nullptr : ASAtomGetString(key); }

// State that GetSortedIndexToCmdColl carries through its enumerations. lastName is the name
// written in the round before, empty at first; the candidate is the smallest name above it met so
// far in this round.
struct SortPass {
  SZvCab* collection;
  std::string lastName{};
  bool haveCandidate = false;
  std::string candidateName{};
  ASAtom candidateKey = ASAtomNull;
};

// One step of a selection sort: of the names above lastName it keeps the smallest. With lastName
// "Add" and the names "Merge", "Add" and "Crop", it takes "Merge", skips "Add", then replaces
// "Merge" by "Crop".
ASInt32 SortPassProc(SZvCab* cab, const char* key, EZvCabValueType type, void* user) {
  auto* pass = static_cast<SortPass*>(user);
  // The identity and the features are cabinets too, so the type test alone would let them through
  // as commands.
  if (type != zvCabTypeCab || std::string(key) == "_CollectionIdentity" || std::string(key) == "_Features") return 1;
  SZvCab* manager = ZvCabGetCab(cab, key);
  const char* name = ZvCabGetString(manager, "Name");
  // The comparison is strict: the name just written cannot come again, a second manager of the
  // same name is passed over, and an empty name does not rise above the empty start value.
  if (name == nullptr || CompareUTF8Strings(name, pass->lastName.c_str()) <= 0) return 1;
  if (pass->haveCandidate && CompareUTF8Strings(pass->candidateName.c_str(), name) <= 0) return 1;
  pass->haveCandidate = true;
  pass->candidateName = name;
  pass->candidateKey = ASAtomFromString(key);
  return 1;
}
}  // namespace

SZvCab* GetDefaultCmdColl() { return gDefaultCmdColl; }

SZvCab* NewCmdCollIdentity(const char* code, const char* name, const char* fullName, ASInt32 version) {
  SZvCab* identity = ZvCabNewInner();
  ZvCabPutStringCopy(identity, "Code", code);
  ZvCabPutStringCopy(identity, "Name", name);
  ZvCabPutStringCopy(identity, "FullName", fullName);
  ZvCabPutInt(identity, "Version", version);
  return identity;
}

void PrepareDefaultCmdCollIdentity(const char* code, const char* name, const char* fullName, ASInt32 version) {
  if (gDefaultCmdCollIdentity == nullptr) gDefaultCmdCollIdentity = NewCmdCollIdentity(code, name, fullName, version);
}

void PrepareDefaultCmdColl() {
  // A later call stops here, so an identity prepared after the first call does not get into the
  // collection.
  if (gDefaultCmdColl != nullptr) return;
  gDefaultCmdColl = ZvCabNewInner();
  if (gDefaultCmdCollIdentity) ZvCabPutCab(gDefaultCmdColl, "_CollectionIdentity", gDefaultCmdCollIdentity);
}

ZvCabPtr NewCopyDefaultCmdCollIdentity() {
  // A duplicate, because the returned pointer destroys its cabinet while the original stays with
  // the default collection.
  return ZvCabPtr(gDefaultCmdCollIdentity ? ZvCabDup(gDefaultCmdCollIdentity) : ZvCabNewInner());
}

SZvCab* NewCmdMgr(const char* nameKey, const char* key) {
  SZvCab* manager = ZvCabNewInner();
  ZvCabPutStringCopy(manager, "Name", GetSystemMessage(nameKey));
  ZvCabPutAtom(manager, "Key", ASAtomFromString(key));
  ZvCabPutCab(manager, "DefaultParams", ZvCabNewInner());
  ZvCabPutCab(manager, "Control", ZvCabNewInner());
  ZvCabPutStringCopy(manager, "BatchGroup", CurrentProductString(kCurrentProductShortName));
  ZvCabPutInt(manager, "Version", 1);
  return manager;
}

void CmdMgrSetUI(SZvCab* manager, CmdMgrUIProc ui) {
  // The cast is undone in CmdMgrRunUI, which must ask for the same type name and cast back to
  // exactly CmdMgrUIProc before calling.
  ZvCabPutFunctionPointerNamedType(manager, "UI", kTypeCmdMgrUIProc, reinterpret_cast<ZvCabFunctionPointer>(ui),
                                   nullptr);
}

void CmdMgrSetDescriber(SZvCab* manager, CmdMgrDescriberProc describer) {
  ZvCabPutFunctionPointerNamedType(manager, "Describer", kTypeCmdMgrDescriberProc,
                                   reinterpret_cast<ZvCabFunctionPointer>(describer), nullptr);
}

bool CmdCollAddCommand(SZvCab* collection, SZvCab* manager) {
  if (collection == nullptr) collection = gDefaultCmdColl;
  const char* key = KeyText(ZvCabGetAtom(manager, "Key", ASAtomNull));
  if (collection == nullptr || manager == nullptr || key == nullptr || *key == 0) return false;
  ZvCabPutCab(collection, key, manager);
  return true;
}

SZvCab* CmdCollFindCommand(SZvCab* collection, ASAtom key) {
  if (collection == nullptr) collection = gDefaultCmdColl;
  const char* text = KeyText(key);
  // A leading underscore is kept for the collection's own entries, so "_Features" is not answered
  // as a manager; a command key must not begin with one.
  if (collection == nullptr || text == nullptr || *text == 0 || *text == '_') return nullptr;
  return ZvCabGetCab(collection, text);
}

SZvCab* GetSortedIndexToCmdColl(SZvCab* collection) {
  if (collection == nullptr) collection = gDefaultCmdColl;
  SZvCab* index = ZvCabNewInner();
  if (collection == nullptr) return index;
  SortPass pass{.collection = collection};
  // Each round writes one name and the last finds none, so three distinct names take four
  // enumerations.
  for (;;) {
    pass.haveCandidate = false;
    ZvCabConstEnum(collection, SortPassProc, &pass);
    if (!pass.haveCandidate) break;
    ZvCabPutAtom(index, "", pass.candidateKey);
    // Raising the bar ends the loop in time: without it every round would choose the same manager
    // again.
    pass.lastName = pass.candidateName;
  }
  return index;
}

void CmdCollAddSupportedFeature(SZvCab* collection, const char* feature, const char* text) {
  if (collection == nullptr) collection = gDefaultCmdColl;
  if (collection == nullptr || feature == nullptr || *feature == 0) return;
  SZvCab* features = ZvCabGetCab(collection, "_Features");
  // Made with the first feature; a collection that lacks the entry supports nothing as
  // CmdCollSupportsFeature sees it.
  if (features == nullptr) {
    features = ZvCabNewInner();
    ZvCabPutCab(collection, "_Features", features);
  }
  ZvCabPutStringCopy(features, feature, text);
}

bool CmdCollSupportsFeature(SZvCab* collection, const char* feature, const char** text) {
  if (collection == nullptr) collection = gDefaultCmdColl;
  SZvCab* features = collection ? ZvCabGetCab(collection, "_Features") : nullptr;
  // A feature name is one path part; a colon would reach into another cabinet.
  if (features == nullptr || feature == nullptr || *feature == 0 || std::string(feature).find(':') != std::string::npos)
    return false;
  const char* found = ZvCabGetString(features, feature);
  if (found == nullptr) return false;
  // Written on success alone; when the answer is false, *text keeps what the caller had in it.
  if (text) *text = found;
  return true;
}

SZvCab* CmdMgrRunUI(SZvCab* manager, SZvCab* params) {
  auto ui = reinterpret_cast<CmdMgrUIProc>(ZvCabGetFunctionPointerNamedType(manager, "UI", kTypeCmdMgrUIProc));
  if (ui == nullptr) return params;
  // Stays false when the dialog raises, so a reported error runs on into the cancel path below and
  // the parameters are destroyed there.
  bool accepted = false;
  try {
    accepted = ui(manager, params);
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(ZvCabGetString(manager, "Name"), e.code());
  } catch (const std::bad_alloc&) {
    AutoExceptionMessageCurrent(ZvCabGetString(manager, "Name"));  // "Out of memory", not the library's name for it
  } catch (const std::exception& e) {
    ErrMessageUTF8(e.what());
  }
  if (accepted) return params;
  ZvCabDestroy(params);
  return nullptr;
}

bool CmdMgrRunProcess(SZvCab* manager, SZvCab* params, SZvCab** result, SZvCab* oldResult, SZvCab* controller) {
  if (result) *result = nullptr;
  ZvCabPtr process(ZvCabNewInner());
  SZvCab* control = ZvCabGetCab(manager, "Control");
  // A copy, so that what the run changes in its stage settings does not reach the registered
  // manager.
  ZvCabPutCab(process.get(), "Control", control ? ZvCabDup(control) : ZvCabNewInner());
  // The command's name, for the messages of the run (as a replay's process, a copy of the manager, has it).
  if (const char* name = ZvCabGetString(manager, "Name")) ZvCabPutStringCopy(process.get(), "Name", name);
  // From here the process cabinet owns the parameters; the pointer is still used below, while that
  // cabinet lives.
  ZvCabPutCab(process.get(), "Params", params);
  if (oldResult) ZvCabPutCab(process.get(), "OldResult", ZvCabDup(oldResult));
  // Started before the process runs, so the pending record copies the parameters as they were
  // given, not as the stages leave them.
  if (controller) CommandListControllerStartCommand(controller, manager, process.get(), params);
  ProcManRunProcess(process.get());
  const bool ok = !ZvCabGetBool(process.get(), "ProcMan:Cancelled", false);
  // Detached so that the result outlives the process cabinet and passes to the caller; when nobody
  // asks for it, it is destroyed with the process.
  if (result) *result = ZvCabDetachCab(process.get(), "Result");
  return ok;
}
