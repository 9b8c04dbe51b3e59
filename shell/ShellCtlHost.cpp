// The dialog framework's host interface, filled from the host's tables:
// beeps, alerts, documents and their notifications, page ranges, modifier
// keys and the busy cursor; and the range services of the stock page fields,
// filled from the command system.
#include <list>
#include <string>
#include <vector>

#include "commands/ExecuteCommand.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/files/ZvPathConv.h"
#include "core/glue/HostGlue.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "host/api/AVNotifications.h"
#include "host/api/HostCalls.h"
#include "host/api/Notifications.h"
#include "pdf/PageAccess.h"
#include "shell/DescriberPhrases.h"
#include "shell/ShellStart.h"

namespace {

// The host's standard busy cursor.
constexpr ASInt32 kBusyCursor = 1112;
// The longest file path taken from a document.

ASAtom Owner() { return ASAtomFromString("VelmarFolidorPlus5"); }

// The settings entry of a remembered place.
std::string PlaceKey(const char* name) { return std::string("UI:Wizard:") + name; }

// A registration the framework may take back: the procedure and its data.
struct DocRegistration {
  ZvCtlHost::DocProc proc;
  void* clientData;
};

// Passes on successful saves only: a failed save leaves the file as it was.
struct SaveRegistration {
  ZvCtlHost::PDDocProc proc;
  void* clientData;
};
void DidSave(PDDoc doc, ASErrorCode error, void* clientData) {
  auto* r = static_cast<SaveRegistration*>(clientData);
  if (error == 0) r->proc(doc, r->clientData);
}

class ShellCtlHost : public ZvCtlHost {
 public:
  void Beep() override { AVSysBeep(0); }
  // The framework's notes and errors keep ZvCtlHost's way, the message
  // output, whose alerts show the icon of their kind.
  AVDoc ActiveDoc() override { return AVAppGetActiveDoc(); }
  std::vector<AVDoc> Documents() override {
    std::vector<AVDoc> docs;
    AVAppEnumDocs(
        [](AVDoc doc, void* data) -> ASBool {
          static_cast<std::vector<AVDoc>*>(data)->push_back(doc);
          return true;
        },
        &docs);
    return docs;
  }
  bool DocBringToFront(AVDoc doc) override { return AVDocBringToFront(doc); }
  bool DocHasWindow(AVDoc doc) override { return AVDocGetAVWindow(doc) != nullptr; }
  void DocWindowToFront(AVDoc doc) override {
    if (AVWindow window = AVDocGetAVWindow(doc)) AVWindowBringToFront(window);
  }
  void* RegisterFrontDocChanged(DocProc proc, void* clientData) override {
    DocRegistration& r = frontDoc_.emplace_back(DocRegistration{proc, clientData});
    AVAppRegisterNotification(AVAppFrontDocDidChangeNSEL, Owner(), reinterpret_cast<void*>(proc), clientData);
    return &r;
  }
  void UnregisterFrontDocChanged(void* handle) override {
    for (auto it = frontDoc_.begin(); it != frontDoc_.end(); ++it)
      if (&*it == handle) {
        AVAppUnregisterNotification(AVAppFrontDocDidChangeNSEL, Owner(), reinterpret_cast<void*>(it->proc),
                                    it->clientData);
        frontDoc_.erase(it);
        return;
      }
  }
  // The framework's per-document caches and palette documents forget a
  // document while it is still open, before its window goes.
  void* RegisterDocClosing(DocProc proc, void* clientData) override {
    AVAppRegisterNotification(AVDocWillCloseNSEL, Owner(), reinterpret_cast<void*>(proc), clientData);
    return reinterpret_cast<void*>(proc);
  }
  void* RegisterDocDidClose(DocProc proc, void* clientData) override {
    AVAppRegisterNotification(AVDocDidCloseNSEL, Owner(), reinterpret_cast<void*>(proc), clientData);
    return reinterpret_cast<void*>(proc);
  }
  void* RegisterPDDocDidSave(PDDocProc proc, void* clientData) override {
    // Kept for the process, as the registration is.
    SaveRegistration& r = saves_.emplace_back(SaveRegistration{proc, clientData});
    AVAppRegisterNotification(PDDocDidSaveNSEL, Owner(), reinterpret_cast<void*>(&DidSave), &r);
    return &r;
  }
  int AppMajorVersion() override {
    ASInt16 major = 0, minor = 0;
    AVAppGetVersion(&major, &minor);
    return major;
  }
  bool ViewMethodsDec2015() override { return ZvGlue_AVMethodsDec2015_Available(); }
  PDDoc DocPDDoc(AVDoc doc) override { return doc ? AVDocGetPDDoc(doc) : nullptr; }
  ASInt32 DocPageCount(AVDoc doc) override {
    PDDoc pdDoc = DocPDDoc(doc);
    return pdDoc ? PDDocGetNumPages(pdDoc) : 0;
  }
  ASInt32 DocCurrentPage(AVDoc doc) override {
    AVPageView view = doc ? AVDocGetPageView(doc) : nullptr;
    return view ? AVPageViewGetPageNum(view) : 0;
  }
  std::string DocTitle(AVDoc doc, std::size_t maxBytes) override {
    std::string title(maxBytes + 1, '\0');
    AVDocGetTrimmedTitleUTF8(doc, title.data(), title.size());
    title.resize(std::char_traits<char>::length(title.c_str()));
    return title;
  }
  std::string PDDocFilePath(PDDoc doc) override {
    ASFile file = doc ? PDDocGetFile(doc) : nullptr;
    if (!file) return {};
    std::string path;
    PathConv_ASFile_To_Utf8Path(file, &path);
    return path;
  }
  void ResolveSubDocRange(SZvCab* params, AVDoc doc, ASInt32* first, ASInt32* last) override {
    ASInt32 step = 1;
    ResolveRangeForSubDoc(params, first, last, &step, DocPDDoc(doc));
  }
  unsigned ModifierKeys() override { return AVSysGetModifiers(); }
  // Wizards' places live in the settings ("UI:Wizard:NAME"), as the tabbed
  // window's does.
  bool LoadPlace(const char* name, int* x, int* y) override {
    ZvCabPtr stored(LoadVFParameters(PlaceKey(name).c_str()));
    if (!stored || !ZvCabKnown(stored.get(), "PosX") || !ZvCabKnown(stored.get(), "PosY")) return false;
    *x = ZvCabGetInt(stored.get(), "PosX", 0);
    *y = ZvCabGetInt(stored.get(), "PosY", 0);
    return true;
  }
  void StorePlace(const char* name, int x, int y) override {
    ZvCabPtr place(ZvCabNewInner());
    ZvCabPutInt(place.get(), "PosX", x);
    ZvCabPutInt(place.get(), "PosY", y);
    MergeAndStoreVFParameters(PlaceKey(name).c_str(), place.get());
  }
  void SetBusyCursor(bool on) override {
    if (on) {
      saved_ = AVSysGetCursor();
      AVSysSetCursor(AVSysGetStandardCursor(kBusyCursor));
    } else {
      AVSysSetCursor(saved_);
    }
  }

 private:
  AVCursor saved_ = nullptr;
  // Registrations live in lists so their addresses stay valid as handles.
  std::list<DocRegistration> frontDoc_;
  std::list<SaveRegistration> saves_;
};

// A page field accepts what the range resolver reads (the page count does
// not matter for the check).
bool CheckPageElemText(const char* text) {
  ASInt32 index = 0;
  return ResolveSingleRangeElemString(text, &index, 1);
}

void DescribeStockRange(SZvCab* description, SZvCab* values, ASAtom evenOdd, ASAtom rangeType, const char* fromKey,
                        const char* toKey) {
  DescribeRangeWithCustomData(description, values, "", evenOdd, rangeType, fromKey, toKey, "", "");
}

}  // namespace

void InstallShellCtlHost() {
  static ShellCtlHost host;
  ZvCtlSetHost(&host);
  static const SZvCtlStockRangeServices rangeServices = {CheckPageElemText, DescribeStockRange};
  ZvCtlStockSetRangeServices(&rangeServices);
}
