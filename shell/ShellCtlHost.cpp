// The dialog framework's host interface, filled from the host's tables:
// beeps, alerts, documents, modifier keys and the busy cursor; and the range
// services of the stock page fields, filled from the command system.
#include <vector>

#include "commands/ProcMan.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "shell/DescriberPhrases.h"
#include "host/api/HostCalls.h"
#include "shell/ShellStart.h"

namespace {

// The host's standard busy cursor.
constexpr ASInt32 kBusyCursor = 1112;

class ShellCtlHost : public ZvCtlHost {
 public:
  void Beep() override { AVSysBeep(0); }
  void NoteAlert(const char* text) override { AVAlert(2, text ? text : "", "OK", nullptr, nullptr, false); }
  void ErrorAlert(const char* text) override { AVAlert(0, text ? text : "", "OK", nullptr, nullptr, true); }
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
  unsigned ModifierKeys() override { return AVSysGetModifiers(); }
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
