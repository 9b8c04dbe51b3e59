// Allocation failures at the boundaries of the Qt platform layer: a failing
// `new` inside an entry the framework calls leaves as the host's
// out-of-memory error with nothing half-made, and an error inside an entry
// from Qt never crosses Qt: it ends the modal run, whose caller gets it, or
// is reported as the dialog's failed task.
//
// The program's operator new is replaced here (with malloc and free, so the
// sanitizer still sees every block) so that a test can make the n-th
// allocation of the program's own code from now on fail, as a machine out of
// memory would.
#include <dlfcn.h>

#include <QSlider>
#include <QTimer>
#include <cstdlib>
#include <new>
#include <string>

#include "CocoaTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/mfutil/MFUtil.h"
#include "dialogs/ZvCtlLayout.h"
#include "host/api/HostException.h"
#include "PdfTestSupport.h"

namespace {
// Allocations of this program's own code left before one fails; negative:
// none fails. Allocations inside the Qt libraries are never failed: Qt's
// internals are not made to survive a failed allocation.
long gNewsBeforeFailure = -1;

bool FromThisProgram(const void* caller) {
  Dl_info mine{}, theirs{};
  return dladdr(reinterpret_cast<const void*>(&FromThisProgram), &mine) && dladdr(caller, &theirs) &&
         mine.dli_fbase == theirs.dli_fbase;
}

void* Allocate(std::size_t size, const void* caller) {
  if (gNewsBeforeFailure >= 0 && FromThisProgram(caller)) {
    if (gNewsBeforeFailure == 0) throw std::bad_alloc();
    --gNewsBeforeFailure;
  }
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  return block;
}

void* AllocateOrNull(std::size_t size, const void* caller) noexcept {
  try {
    return Allocate(size, caller);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return Allocate(size, __builtin_return_address(0)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, __builtin_return_address(0));
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

using OutOfMemory = CocoaTest;

// Fails the allocation after n more while it lives.
struct FailingNew {
  explicit FailingNew(long n) { gNewsBeforeFailure = n; }
  ~FailingNew() { gNewsBeforeFailure = -1; }
};

int CountActiveDialogs() {
  int n = 0;
  DialogTraceEnumActiveDialogs(
      [](SMacDialogInfo*, void* count) {
        ++*static_cast<int*>(count);
        return 1;
      },
      &n);
  return n;
}

// A dialog of the element kinds whose controls the layer makes; *slider
// (optional) receives its slider (control number 20).
SZvCtlDialog* MakeDialog(const char* title, SZvCtlElem** slider = nullptr) {
  SZvCtlDialog* d = ZvCtlNewDialog(title, 0);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "Name:", nullptr);
  ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, 11, "", nullptr);
  ZvCtlAddNewElement(d, zvCtlCheckBox, 0, 12, "Keep", nullptr);
  ZvCtlAddNewElement(d, zvCtlPullDown, 0, 13, "", nullptr);
  SZvCtlElem* s = ZvCtlForceElementSize(150, 0, ZvCtlAddNewElement(d, zvCtlSlider, 0, 20, "", nullptr));
  if (slider) *slider = s;
  ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_VerifyStoreClose, 1, "OK", nullptr);
  return d;
}

TEST_F(OutOfMemory, AFailingNewWhileTheWindowIsMadeRaisesOutOfMemoryAndLeavesNoWindow) {
  // The n-th allocation of the window and its controls fails, for every n
  // until the window is made: each failure is the host's out-of-memory
  // error, and leaves no window, no control and no active dialog (the
  // sanitizer checks that nothing leaks).
  SetupModule_MFUtil();
  for (long n = 0;; ++n) {
    ZvCtlDialogPtr d(MakeDialog("Window"));
    ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
    bool failed = false;
    SMacDialogInfo* w = nullptr;
    try {
      FailingNew failing(n);
      w = ZvCtlPlatformTestModeless(data.get(), nullptr);
    } catch (const HostException& e) {
      failed = true;
      EXPECT_EQ(e.code(), genExceptionOutOfMemory) << "allocation " << n;
    } catch (const std::bad_alloc&) {
      ADD_FAILURE() << "std::bad_alloc left the layer at allocation " << n;
      failed = true;
    }
    if (!failed) {
      ASSERT_NE(w, nullptr);
      ZvCtlTerminateDialog(w, data.get(), 0);
      FlushDeletes();
      break;
    }
    FlushDeletes();
    EXPECT_EQ(data->platformWindow, nullptr) << "allocation " << n;
    EXPECT_TRUE(OpenWindows().empty()) << "allocation " << n;
    ZvCtlDestroyData(data.release());
    EXPECT_EQ(CountActiveDialogs(), 0) << "allocation " << n;
    ASSERT_LT(n, 20000);
  }
}

// The event of the window's opening at which FailingFilter's own
// allocation fails.
int gFailingEvent = 0;

ASInt8 FailingFilter(SMacDialogInfo*, int eventCode, int, SMacControlHitInfo*) {
  if (eventCode != gFailingEvent) return 0;
  FailingNew failing(0);
  return std::string(64, 'x').empty() ? 1 : 0;
}

TEST_F(OutOfMemory, AFailingNewAfterTheWindowIsMadeClosesItInEitherRun) {
  // The window is made when its open and shown events come: an allocation
  // that fails there is the host's out-of-memory error, and the window is
  // closed again, with its controls and its active dialog.
  SetupModule_MFUtil();
  const struct {
    bool modal;
    int event;
    const char* name;
  } cases[] = {
      {false, zvCtlEventOpen, "modeless, open"},
      {false, zvCtlEventShown, "modeless, shown"},
      {true, zvCtlEventOpen, "modal, open"},
      {true, zvCtlEventShown, "modal, shown"},
  };
  for (const auto& c : cases) {
    gFailingEvent = c.event;
    ZvCtlDialogPtr d(MakeDialog("Window"));
    ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
    try {
      if (c.modal) {
        // (A modal run that opened after all is ended, not waited for.)
        QTimer::singleShot(0, [] {
          for (ZvCtlCocoaWindow* w : OpenWindows()) w->close();
        });
        ZvCtlPlatformTestModal(data.get(), FailingFilter);
      } else {
        ZvCtlPlatformTestModeless(data.get(), FailingFilter);
      }
      ADD_FAILURE() << "the window opened: " << c.name;
    } catch (const HostException& e) {
      EXPECT_EQ(e.code(), genExceptionOutOfMemory) << c.name;
    }
    FlushDeletes();
    EXPECT_EQ(data->platformWindow, nullptr) << c.name;
    EXPECT_TRUE(OpenWindows().empty()) << c.name;
    ZvCtlDestroyData(data.release());
    EXPECT_EQ(CountActiveDialogs(), 0) << c.name;
  }
  gFailingEvent = 0;
}

int FailingCallback(SMacDialogInfo*, int, int, void*) {
  FailingNew failing(0);
  return std::string(64, 'x').empty() ? zvCtlCbStop : zvCtlCbGoOn;  // the callback's own allocation fails
}

TEST_F(OutOfMemory, AFailingNewInAnEventFromQtEndsTheModalRunWithOutOfMemory) {
  // The slider's action runs straight from Qt's signal: its failure must not
  // cross Qt. It ends the modal run, whose caller gets the host's error; the
  // window is gone.
  SetupModule_MFUtil();
  SZvCtlElem* slider = nullptr;
  ZvCtlDialogPtr d(MakeDialog("Modal", &slider));
  ZvCtlSetActionCallback(slider, zvCtlTrigSlider, FailingCallback, nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  QTimer::singleShot(0, [&] {
    if (auto* s = FindWidget<QSlider>(data.get(), 20)) s->setValue(s->value() + 10);
  });
  try {
    ZvCtlPlatformTestModal(data.get(), nullptr);
    ADD_FAILURE() << "the run answered";
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), genExceptionOutOfMemory);
  }
  FlushDeletes();
  EXPECT_TRUE(OpenWindows().empty());
  EXPECT_EQ(CountActiveDialogs(), 0);
}

TEST_F(OutOfMemory, AFailingNewInAnEventFromQtOutsideAModalRunIsReportedAsTheDialogsTask) {
  SetupModule_MFUtil();
  SAutoMessageState saved{};
  SaveAutoMessageState(&saved);
  ZvCabPtr messages(ZvCabNewInner());
  AutoMessageSetZvCabListDest(messages.get(), 0);
  UseEnglishMessages();
  SZvCtlElem* slider = nullptr;
  ZvCtlDialogPtr d(MakeDialog("Palette", &slider));
  ZvCtlSetActionCallback(slider, zvCtlTrigSlider, FailingCallback, nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  auto* s = FindWidget<QSlider>(data.get(), 20);
  ASSERT_NE(s, nullptr);
  s->setValue(s->value() + 10);  // the error stops here, before Qt
  RestoreAutoMessageState(&saved);
  const char* report = ZvCabGetString(messages.get(), "0:S");
  ASSERT_NE(report, nullptr);
  EXPECT_NE(std::string(report).find("\"Palette\""), std::string::npos) << report;
  EXPECT_NE(std::string(report).find(Msg("mfutil.exception.outofmemory")), std::string::npos) << report;
  EXPECT_EQ(data->open, 1);  // the dialog stays
  ZvCtlTerminateDialog(w, data.get(), 0);
}

}  // namespace
