// Sequence import on Qt's offscreen platform: the imported-sequence dialog
// in its three origin states with Update and Make editable (also from the
// editor), files refused by their record kind, a library file without
// sequences, the name a file import offers, the clash dialogs of a library
// import (Skip, Cancel, overwrite), imports into no library category, the
// front document's history, the choosers, and the report of the library.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "CocoaTestSupport.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "tests/support/CpuTime.h"
#include "ShellTestSupport.h"
#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdTypes.h"
#include "commands/ImportedSequence.h"
#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageTable.h"
#include "core/xml/ZvCabXML.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlExport.h"
#include "sequences/CmdListDisplay.h"
#include "sequences/SequenceChoosers.h"
#include "sequences/SequencesBackupRestore.h"
#include "sequences/SequenceEditor.h"
#include "sequences/SequencesDialog.h"
#include "sequences/SequencesElements.h"
#include "sequences/SequencesImport.h"
#include "sequences/SequencesReport.h"

namespace {

SZvCab* Note(const char* text) {
  SZvCab* record = ZvCabNewInner();
  CmdItemSetCategory(record, kCmdCatOneCommand);
  ZvCabPutAtom(record, "Command", ASAtomFromString("Message"));
  ZvCabPutStringCopy(record, "Params:Message", text);
  ZvCabPutAtom(record, "Params:Type", ASAtomFromString("Note"));
  return record;
}

SZvCab* NotesList(std::initializer_list<const char*> texts) {
  SZvCab* list = ZvCabNewInner();
  CmdItemSetCategory(list, kCmdCatCommandList);
  for (const char* text : texts) ZvCabPutCabAnon(list, Note(text));
  return list;
}

std::string Texts(SZvCab* list) {
  std::string out;
  for (ASInt32 i = 0; i <= ZvCabArrayMaxKey(list); ++i) {
    const char* text = ZvCabGetString(ZvCabGetCabNumKey(list, i), "Params:Message");
    out += text ? text : "?";
  }
  return out;
}

// The static texts of a window, joined.
std::string WindowText(QWidget* w) {
  std::string text;
  for (QLabel* label : w->findChildren<QLabel*>()) text += label->text().toStdString() + "\n";
  return text;
}

void ClickButton(QWidget* window, const char* title) {
  QAbstractButton* b = ButtonTitled(window, QString::fromUtf8(title));
  ASSERT_NE(b, nullptr) << title;
  b->click();
}

ZvCtlCocoaWindow* Newest() {
  std::vector<ZvCtlCocoaWindow*> windows = OpenWindows();
  return windows.empty() ? nullptr : windows.back();
}

// Runs the action in the next modal loop.
void WhenModal(std::function<void(ZvCtlCocoaWindow*)> action) {
  QTimer::singleShot(0, [action] {
    ZvCtlCocoaWindow* w = Newest();
    ASSERT_NE(w, nullptr);
    action(w);
  });
}

void SaveShot(QWidget* window, const std::string& name) {
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->grab().toImage().save(QString::fromStdString(std::string(ZV_BIN_DIR) + "/" + name)));
}

class SequenceImportTest : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    InitVFCommands();
    folder_ = ShellTestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    work_ = VFMemoryGetOrAddCategoryByName("Import tests", false);
  }
  void TearDown() override {
    for (const char* name : {"Import tests", "Work", "Archive", "My sequences", "Big"})
      if (ASAtom key = VFMemoryGetCategoryByName(name); key != kVFNoCategory) VFMemoryDeleteCategory(key);
    CocoaTest::TearDown();
  }
  std::string WriteXML(const char* name, SZvCab* cab) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path) << ZvCabToXMLString(cab);
    return path;
  }
  // Imports the library into the library's own categories, cancelling any
  // question it asks: answers whether it imported; *asked counts the
  // questions and *count the sequences imported.
  bool ImportCancellingQuestions(SZvCab* library, int* asked, int* count) {
    *asked = 0;
    QTimer::singleShot(0, [asked] {
      if (ZvCtlCocoaWindow* w = Newest()) {
        ++*asked;
        ClickButton(w, "Cancel");
      }
    });
    ZvCabPtr values(ZvCabNewInner());
    *count = 0;
    const bool imported = SequenceImportAddCatColl(nullptr, library, values.get(), nullptr, count);
    FlushDeletes();
    return imported;
  }
  bool ImportFile(const std::string& path, ASAtom category, SZvCab* values) {
    ZvFileNamePtr file(NewZvFileNameFromUtf8(path.c_str()));
    return SequenceImportFromZvFileName(file.get(), category, values, nullptr, nullptr);
  }
  std::string folder_;
  ASAtom work_ = kVFNoCategory;
};

TEST_F(SequenceImportTest, TheImportedSequenceDialogShowsHowTheCopyStandsAndUpdates) {
  ZvCabPtr origin(NotesList({"a", "b"}));
  const std::string file = WriteXML("origin.xml", origin.get());
  ZvCabPtr params(ZvCabNewInner());
  ImportedSequenceIntoParamsFromCmdlist(params.get(), origin.get());
  ZvCabPutStringCopy(params.get(), "File", file.c_str());
  ZvCabPutStringCopy(params.get(), "Time", "D:20250101000000");

  struct State {
    const char* name;
    std::function<void()> prepare;
    const char* expected;
  } states[] = {
      {"same", [] {}, "The copy is the same as the original."},
      {"differs",
       [&] {
         std::ofstream(file) << ZvCabToXMLString(ZvCabPtr(NotesList({"a", "b", "c"})).get());
       },
       "The original has changed since the copy was taken."},
      {"unreadable", [&] { std::filesystem::remove(file); }, "The original cannot be read; the copy still works."},
  };
  for (const State& s : states) {
    s.prepare();
    const std::string before = ZvCabToXMLString(params.get());
    std::string text;
    WhenModal([&](ZvCtlCocoaWindow* w) {
      text = WindowText(w);
      SaveShot(w, std::string("sequences-imported-") + s.name + ".png");
      ClickButton(w, "Cancel");
    });
    EXPECT_FALSE(CmdMgrImportedSequenceUI(nullptr, params.get())) << s.name;
    FlushDeletes();
    EXPECT_NE(text.find(s.expected), std::string::npos) << s.name << ": " << text;
    EXPECT_NE(text.find("origin.xml"), std::string::npos) << text;
    EXPECT_EQ(ZvCabToXMLString(params.get()), before) << "cancel changes nothing (" << s.name << ")";
  }

  // Update (the question takes its default, yes): the copy and its time are
  // renewed and the dialog comes back showing them equal.
  std::ofstream(file) << ZvCabToXMLString(ZvCabPtr(NotesList({"x", "y", "z"})).get());
  std::string again;
  WhenModal([&](ZvCtlCocoaWindow* w) {
    WhenModal([&](ZvCtlCocoaWindow* second) {
      again = WindowText(second);
      ClickButton(second, "OK");
    });
    ClickButton(w, "Update");
  });
  EXPECT_TRUE(CmdMgrImportedSequenceUI(nullptr, params.get()));
  FlushDeletes();
  EXPECT_EQ(Texts(ZvCabGetCab(params.get(), "Subcommands")), "xyz");
  EXPECT_STRNE(ZvCabGetString(params.get(), "Time"), "D:20250101000000");
  EXPECT_NE(again.find("The copy is the same as the original."), std::string::npos) << again;

  // Make editable ends the dialog with ".Expand".
  WhenModal([&](ZvCtlCocoaWindow* w) { ClickButton(w, "Make editable"); });
  EXPECT_TRUE(CmdMgrImportedSequenceUI(nullptr, params.get()));
  FlushDeletes();
  EXPECT_TRUE(ZvCabGetBool(params.get(), ".Expand", false));
}

TEST_F(SequenceImportTest, MakingAnImportedSequenceEditableInTheEditorExpandsItInPlace) {
  ZvCabPtr inner(NotesList({"x", "y", "z"}));
  ZvCabPtr params(ZvCabNewInner());
  ImportedSequenceIntoParamsFromCmdlist(params.get(), inner.get());
  ZvCabPutStringCopy(params.get(), "Sequence", "Gone");
  ZvCabPutStringCopy(params.get(), "Category", "Nowhere");
  ZvCabPtr list(NotesList({"a"}));
  ZvCabPutCabAnon(list.get(),
                  CommandListBuildCommandRecord(nullptr, kCmdCatOneCommand, "ImportedSequence", params.get()));
  ZvCabPutCabAnon(list.get(), Note("b"));
  QTimer::singleShot(0, [&] {
    SCommandEditorState* state = CommandEditorActiveState();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(CmdRecSelect(state->display.get(), ZvCabGetCabNumKey(list.get(), 1)));
    WhenModal([](ZvCtlCocoaWindow* w) { ClickButton(w, "Make editable"); });
    ZvCtlDoActionById(state->window, kCmdEditEditId, zvCtlTrigClick);
    EXPECT_EQ(Texts(list.get()), "axyzb");
    ZvCtlDoActionById(state->window, 1, zvCtlTrigClick);
  });
  SDisplayCommandEditorParams options;
  EXPECT_TRUE(DisplayCommandEditorFromCab(list.get(), nullptr, options));
  FlushDeletes();
  EXPECT_EQ(Texts(list.get()), "axyzb");
}

TEST_F(SequenceImportTest, FilesOfOtherKindsAndLibrariesWithoutSequencesAreRefused) {
  ZvCabPtr one(Note("single"));
  ZvCabPtr backup(ZvCabNewInner());
  CmdItemSetCategory(backup.get(), kCmdCatVFBackup);
  ZvCabPtr noCategory(ZvCabNewInner());
  ZvCabPutStringCopy(noCategory.get(), "Something", "else");
  ZvCabPtr emptyLibrary(ZvCabNewInner());
  CmdItemSetCategory(emptyLibrary.get(), kCmdCatVFCatCollection);
  SZvCab* category = ZvCabNewInner();
  ZvCabPutStringCopy(category, "Name", "Empty");
  ZvCabPutCab(category, "Item", ZvCabNewInner());
  ZvCabPutCab(emptyLibrary.get(), "0", category);
  const std::string damaged = folder_ + "/damaged.xml";
  std::ofstream(damaged) << "<?xml version=\"1.0\"?><RIZOVUREZ><ITEMS><ITEM";
  const std::string fifo = folder_ + "/library.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* message;
  } cases[] = {
      {WriteXML("one.xml", one.get()),
       "The file holds a record of the kind \"OneCommand_V1\", which cannot be imported as a sequence."},
      {WriteXML("backup.xml", backup.get()),
       "The file holds a record of the kind \"VFBackup_V4\", which cannot be imported as a sequence."},
      {WriteXML("other.xml", noCategory.get()),
       "The file holds a record of the kind \"?\", which cannot be imported as a sequence."},
      {WriteXML("empty.xml", emptyLibrary.get()), "The file holds no sequences."},
      {damaged, "The commands of the file cannot be read; the file may be damaged."},
      // A file that cannot be opened says why, a FIFO at once.
      {folder_ + "/missing.xml", "No such file or directory"},
      {fifo, "not a regular file"},
  };
  const std::string backups = std::string(getenv("XDG_DATA_HOME")) + "/Velmar/Backup";
  auto count = [&] {
    int n = 0;
    if (std::filesystem::exists(backups))
      for (const auto& e : std::filesystem::recursive_directory_iterator(backups)) n += e.is_regular_file();
    return n;
  };
  const int backupsBefore = count();
  const std::string before = ZvCabToXMLString(ZvCabPtr(VFMemoryGetCategoryCollectionCopy()).get());
  for (const Case& c : cases) {
    CollectShellMessages messages;
    ZvCabPtr values(ZvCabNewInner());
    EXPECT_FALSE(ImportFile(c.path, work_, values.get())) << c.path;
    // One message; the cause of an open failure comes in a line of its own.
    std::string said;
    for (const std::string& text : messages.Texts()) said += text + "\n";
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    // A library file notes how many sequences came in, none included.
    if (c.path.ends_with("empty.xml")) {
      EXPECT_NE(said.find(FormatSystemMessage("dlg.seqimpexp.33", {0})), std::string::npos) << said;
    }
  }
  EXPECT_EQ(count(), backupsBefore) << "no backup for a file without sequences";
  EXPECT_EQ(ZvCabToXMLString(ZvCabPtr(VFMemoryGetCategoryCollectionCopy()).get()), before);
}

TEST_F(SequenceImportTest, ACommandListFileOffersItsNameUnlessTheCategoryHasIt) {
  ZvCabPtr list(NotesList({"n"}));
  const std::string path = WriteXML("Alpha.xml", list.get());
  ASSERT_TRUE(VFMemoryAddItem2(work_, "Other", NotesList({"o"}), nullptr));
  for (bool clash : {false, true}) {
    std::string offered = "(not shown)";
    WhenModal([&](ZvCtlCocoaWindow* editor) {
      WhenModal([&](ZvCtlCocoaWindow* details) {
        auto* field = FindWidget<QLineEdit>(details->Data(), ".Name");
        ASSERT_NE(field, nullptr);
        offered = field->text().toStdString();
        field->setText(clash ? "Alpha 2" : "Alpha");
        ClickButton(details, "Finish");
      });
      ClickButton(editor, "Next");
    });
    ZvCabPtr values(ZvCabNewInner());
    EXPECT_TRUE(ImportFile(path, work_, values.get()));
    FlushDeletes();
    EXPECT_EQ(offered, clash ? "" : "Alpha");
    EXPECT_STREQ(ZvCabGetString(values.get(), "Name"), clash ? "Alpha 2" : "Alpha");
  }
  ZvCabPtr stored(VFMemoryGetItemCopy(work_, "Alpha 2"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(Texts(stored.get()), "n");
}

// An import into the open sequences dialog (its group found through
// SequencesDialogState) selects the imported sequence through "Name" of the
// dialog's values, once: choosing another category afterwards selects that
// category's last sequence, not one that happens to have the imported name.
TEST_F(SequenceImportTest, TheImportedNameIsSelectedOnce) {
  const ASAtom other = VFMemoryGetOrAddCategoryByName("Work", false);
  for (const char* name : {"Alpha", "Beta"}) ASSERT_TRUE(VFMemoryAddItem2(other, name, NotesList({"o"}), nullptr));
  ASSERT_TRUE(StartSequencesDialog(0));
  SMacDialogInfo* window = SequencesDialogWindow();
  SSequencesElementInfo* state = SequencesDialogState();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(state, nullptr);
  SZvCab* values = ZvCtlDataForDialog(window)->valueCab;
  ASSERT_TRUE(SequencesElementsSelectCategoryByKey(window, work_, state));
  WhenModal([&](ZvCtlCocoaWindow* editor) {
    WhenModal([&](ZvCtlCocoaWindow* details) {
      auto* field = FindWidget<QLineEdit>(details->Data(), ".Name");
      ASSERT_NE(field, nullptr);
      field->setText("Alpha");
      ClickButton(details, "Finish");
    });
    ClickButton(editor, "Next");
  });
  EXPECT_TRUE(SequenceImportAddCab(work_, NotesList({"n"}), nullptr, values, state, window));
  EXPECT_EQ(SequencesElementsSelectedItemName(window, state), "Alpha");
  EXPECT_FALSE(ZvCabKnown(values, "Name"));
  ASSERT_TRUE(SequencesElementsSelectCategoryByKey(window, other, state));
  SequencesElementsFillNames(window, state, nullptr, false);
  EXPECT_EQ(SequencesElementsSelectedItemName(window, state), "Beta");
  CloseSequencesDialog();
  FlushDeletes();
}

TEST_F(SequenceImportTest, ImportsGoIntoLibraryCategoriesOnly) {
  const std::string before = ZvCabToXMLString(ZvCabPtr(VFMemoryGetCategoryCollectionCopy()).get());
  for (ASAtom target :
       {kVFNoCategory, ASAtomFromString(kVFAddNewCategoryKey), ASAtomFromString("*0"), ASAtomFromString("999")}) {
    CollectShellMessages messages;
    ZvCabPtr values(ZvCabNewInner());
    EXPECT_FALSE(SequenceImportAddCab(target, NotesList({"n"}), "Name", values.get(), nullptr, nullptr));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Choose a category."});
  }
  EXPECT_EQ(ZvCabToXMLString(ZvCabPtr(VFMemoryGetCategoryCollectionCopy()).get()), before);
}

// A library cabinet with the categories and their sequences' names.
SZvCab* LibraryOf(std::initializer_list<std::pair<const char*, std::vector<const char*>>> categories) {
  SZvCab* library = ZvCabNewInner();
  CmdItemSetCategory(library, kCmdCatVFCatCollection);
  int key = 0;
  for (const auto& [name, sequences] : categories) {
    SZvCab* category = ZvCabNewInner();
    ZvCabPutStringCopy(category, "Name", name);
    SZvCab* items = ZvCabNewInner();
    for (const char* sequence : sequences) {
      SZvCab* entry = ZvCabNewInner();
      ZvCabPutStringCopy(entry, "Name", sequence);
      ZvCabPutCab(entry, "Item", NotesList({(std::string(name) + "/" + sequence).c_str()}));
      ZvCabPutCabAnon(items, entry);
    }
    ZvCabPutCab(category, "Item", items);
    ZvCabPutCab(library, std::to_string(key++).c_str(), category);
  }
  return library;
}

std::string Stored(ASAtom category, const char* name) {
  ZvCabPtr list(VFMemoryGetItemCopy(category, name));
  return list ? Texts(list.get()) : "(none)";
}

TEST_F(SequenceImportTest, LibraryImportAsksPerCategoryAndPerClashingSequence) {
  ASSERT_TRUE(VFMemoryAddItem2(work_, "Same", NotesList({"mine"}), nullptr));
  ZvCabPtr library(LibraryOf({{"Skipped", {"S1"}}, {"Import tests", {"New", "Same", "Later"}}, {"Never", {"N1"}}}));
  int count = 0;
  std::vector<std::string> titles;
  // Skip the first category; the second goes into its namesake, where
  // "Same" clashes: Cancel there ends the whole import.
  WhenModal([&](ZvCtlCocoaWindow* first) {
    titles.push_back(first->windowTitle().toStdString());
    WhenModal([&](ZvCtlCocoaWindow* second) {
      titles.push_back(second->windowTitle().toStdString());
      SaveShot(second, "sequences-import-clash-category.png");
      WhenModal([&](ZvCtlCocoaWindow* clash) {
        titles.push_back(clash->windowTitle().toStdString());
        EXPECT_NE(
            WindowText(clash).find("There is already a sequence named \"Same\" in the category \"Import tests\"."),
            std::string::npos);
        EXPECT_EQ(FindWidget<QLineEdit>(clash->Data(), "Name")->text().toStdString(), "Same");
        SaveShot(clash, "sequences-import-clash-sequence.png");
        ClickButton(clash, "Cancel");
      });
      ClickButton(second, "OK");
    });
    ClickButton(first, "Skip");
  });
  ZvCabPtr values(ZvCabNewInner());
  EXPECT_FALSE(SequenceImportAddCatColl(nullptr, library.get(), values.get(), nullptr, &count));
  FlushDeletes();
  EXPECT_EQ(titles, (std::vector<std::string>{"Import a category", "Import a category", "Sequence name in use"}));
  EXPECT_EQ(count, 1) << "New was stored before the cancel";
  EXPECT_EQ(Stored(work_, "New"), "Import tests/New");
  EXPECT_EQ(Stored(work_, "Same"), "mine");
  EXPECT_EQ(Stored(work_, "Later"), "(none)");
  EXPECT_EQ(VFMemoryGetCategoryByName("Skipped"), kVFNoCategory);
  EXPECT_EQ(VFMemoryGetCategoryByName("Never"), kVFNoCategory);
  EXPECT_FALSE(ZvCabKnown(values.get(), "E1"));

  // With "OverwriteOnImport" no sequence dialog shows and "Same" is replaced.
  ZvCabPutBool(values.get(), "OverwriteOnImport", true);
  ZvCabPtr again(LibraryOf({{"Import tests", {"Same", "Later"}}}));
  titles.clear();
  WhenModal([&](ZvCtlCocoaWindow* w) {
    titles.push_back(w->windowTitle().toStdString());
    ClickButton(w, "OK");
  });
  count = 0;
  EXPECT_TRUE(SequenceImportAddCatColl(nullptr, again.get(), values.get(), nullptr, &count));
  FlushDeletes();
  EXPECT_EQ(titles, std::vector<std::string>{"Import a category"});
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Stored(work_, "Same"), "Import tests/Same");
  EXPECT_EQ(Stored(work_, "Later"), "Import tests/Later");
}

// A library file's cabinet of categories named "Import tests", each of that
// many empty sequences "S0", "S1"... under the numbers the reader gives them.
ZvCabPtr NumberedLibrary(int categories, int perCategory) {
  ZvCabPtr library(ZvCabNewInner());
  CmdItemSetCategory(library.get(), kCmdCatVFCatCollection);
  for (int c = 0; c < categories; ++c) {
    SZvCab* category = ZvCabNewInner();
    ZvCabPutStringCopy(category, "Name", "Import tests");
    SZvCab* items = ZvCabNewInner();
    for (int i = 0; i < perCategory; ++i) {
      SZvCab* entry = ZvCabNewInner();
      ZvCabPutStringCopy(entry, "Name", ("S" + std::to_string(c * perCategory + i)).c_str());
      ZvCabPutCab(entry, "Item", ZvCabNewInner());
      ZvCabPutCabAnon(items, entry);
    }
    ZvCabPutCab(category, "Item", items);
    ZvCabPutCab(library.get(), std::to_string(c).c_str(), category);
  }
  return library;
}

// Each imported sequence takes a numbered key of its category, and every
// new number is a name for good: a library whose sequences would need more
// new names than one import may add is refused before anything is asked,
// backed up or stored, so the names of the process are not used up.
TEST_F(SequenceImportTest, ALibraryNeedingTooManyNewNumberedKeysIsRefusedWhole) {
  constexpr int kCategories = 25, kPerCategory = 1000;
  ZvCabPtr library = NumberedLibrary(kCategories, kPerCategory);
  const std::string highest = std::to_string(kCategories * kPerCategory - 1);
  ASSERT_FALSE(ASAtomExistsForString(highest.c_str()));
  const std::string before = ZvCabToXMLString(ZvCabPtr(VFMemoryGetCategoryCollectionCopy()).get());
  CollectShellMessages messages;
  int asked = 0, count = 0;
  EXPECT_FALSE(ImportCancellingQuestions(library.get(), &asked, &count));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("The file holds 25000 sequences"), std::string::npos) << messages.Texts()[0];
  EXPECT_NE(messages.Texts()[0].find("20000"), std::string::npos) << messages.Texts()[0];
  EXPECT_EQ(ZvCabToXMLString(ZvCabPtr(VFMemoryGetCategoryCollectionCopy()).get()), before);
  EXPECT_FALSE(ASAtomExistsForString(highest.c_str())) << "no numbered key was made";
}

// The file of an import is read before the check, and reading it made its
// numbered keys names already (the reader numbers entries without a name):
// the check counts every name the library's file would hold, as the next
// start's reading counts them, so an import that start would refuse is
// refused now, whole, before any question; so is a restore that would
// replace the library with such a file.
TEST_F(SequenceImportTest, AnImportTheNextStartCouldNotReadIsRefusedAtOnce) {
  for (const int sequences : {static_cast<int>(kZvCabXMLMaxNewNames), 40000}) {
    ZvCabPtr library = NumberedLibrary(1, sequences);
    const std::string before = ZvCabToXMLString(ZvCabPtr(VFMemoryGetCategoryCollectionCopy()).get());
    CollectShellMessages messages;
    int asked = 0, count = 0;
    EXPECT_FALSE(ImportCancellingQuestions(library.get(), &asked, &count)) << sequences;
    EXPECT_EQ(asked, 0) << sequences;
    ASSERT_EQ(messages.Texts().size(), 1u) << sequences;
    EXPECT_NE(messages.Texts()[0].find("The file holds " + std::to_string(sequences) + " sequences"), std::string::npos)
        << messages.Texts()[0];
    EXPECT_EQ(ZvCabToXMLString(ZvCabPtr(VFMemoryGetCategoryCollectionCopy()).get()), before);
    // A restore that would replace the library with it: the same count.
    EXPECT_FALSE(CompleteSequenceRestoreFromCab(library.get(), false, false)) << sequences;
    EXPECT_EQ(messages.Texts().size(), 2u) << sequences;
    EXPECT_EQ(ZvCabToXMLString(ZvCabPtr(VFMemoryGetCategoryCollectionCopy()).get()), before);
  }
}

// An import that would make the library file larger than the next start
// reads (70 sequences of half a megabyte: 35 MB) is refused, naming the size,
// before any question, backup or store: no empty category is left behind
// and the note counts no sequence (it made the category, the sequences'
// write was refused, and "Sequences imported: 70" was said).
TEST_F(SequenceImportTest, AnImportTooLargeForTheLibraryFileStoresAndCountsNothing) {
  ZvCabPtr library(ZvCabNewInner());
  CmdItemSetCategory(library.get(), kCmdCatVFCatCollection);
  SZvCab* items = ZvCabNewInner();
  const std::string text(500000, 'x');
  for (int i = 0; i < 70; ++i) {
    SZvCab* entry = ZvCabNewInner();
    ZvCabPutStringCopy(entry, "Name", ("Big " + std::to_string(i)).c_str());
    ZvCabPutCab(entry, "Item", NotesList({text.c_str()}));
    ZvCabPutCabAnon(items, entry);
  }
  ZvCabPutCab(library.get(), "0:Item", items);
  ZvCabPutStringCopy(library.get(), "0:Name", "Big");
  const std::string path = WriteXML("big.xml", library.get());
  const std::string before = ZvCabToXMLString(ZvCabPtr(VFMemoryGetCategoryCollectionCopy()).get());
  int asked = 0;
  QTimer::singleShot(0, [&asked] {
    if (ZvCtlCocoaWindow* w = Newest()) {
      ++asked;
      ClickButton(w, "OK");
    }
  });
  CollectShellMessages messages;
  ZvCabPtr values(ZvCabNewInner());
  EXPECT_FALSE(ImportFile(path, work_, values.get()));
  FlushDeletes();
  EXPECT_EQ(asked, 0) << "refused before the category question";
  const std::vector<std::string> texts = messages.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("The file holds 70 sequences; storing them would make the library file too large"),
            std::string::npos)
      << texts[0];
  EXPECT_EQ(texts[1], FormatSystemMessage("dlg.seqimpexp.33", {0}));
  EXPECT_EQ(VFMemoryGetCategoryByName("Big"), kVFNoCategory) << "no empty category";
  EXPECT_EQ(ZvCabToXMLString(ZvCabPtr(VFMemoryGetCategoryCollectionCopy()).get()), before);
}

TEST_F(SequenceImportTest, AChosenTargetMustBeALibraryCategory) {
  const ASAtom archive = VFMemoryGetOrAddCategoryByName("Archive", false);
  ZvCabPtr library(LibraryOf({{"Work", {"W1"}}}));
  int shown = 0;
  std::function<void(ZvCtlCocoaWindow*)> chooseArchive = [&](ZvCtlCocoaWindow* w) {
    ++shown;
    ZvCtlLoadSingleBoolElement(w->Data()->window, "E1", false);
    QComboBox* pull = FindWidget<QComboBox>(w->Data(), "Type");
    ASSERT_NE(pull, nullptr);
    pull->setCurrentIndex(pull->findText("Archive"));
    emit pull->activated(pull->currentIndex());
    ClickButton(w, "OK");
  };
  WhenModal([&](ZvCtlCocoaWindow* w) {
    ++shown;
    // "New category..." is no target: the dialog comes again.
    ZvCtlLoadSingleBoolElement(w->Data()->window, "E1", false);
    QComboBox* pull = FindWidget<QComboBox>(w->Data(), "Type");
    ASSERT_NE(pull, nullptr);
    pull->setCurrentIndex(pull->count() - 1);
    emit pull->activated(pull->currentIndex());
    WhenModal(chooseArchive);
    ClickButton(w, "OK");
  });
  ZvCabPtr values(ZvCabNewInner());
  int count = 0;
  CollectShellMessages messages;
  EXPECT_TRUE(SequenceImportAddCatColl(nullptr, library.get(), values.get(), nullptr, &count));
  FlushDeletes();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{}) << "the dialog asks again without an error";
  EXPECT_EQ(Stored(archive, "W1"), "Work/W1");
  EXPECT_EQ(VFMemoryGetCategoryByName("Work"), kVFNoCategory);
}

// The chooser hands out what a stored reference needs: the category's key
// (never a caption another category may share) and the whole name.
TEST_F(SequenceImportTest, TheChooserHandsOutTheCategoryKeyAndTheWholeSequenceName) {
  ASSERT_TRUE(VFMemoryAddItem2(work_, "Chosen one", NotesList({"c"}), nullptr));
  WhenModal([&](ZvCtlCocoaWindow* w) {
    QComboBox* category = FindWidget<QComboBox>(w->Data(), "ImportCategory");
    ASSERT_NE(category, nullptr);
    category->setCurrentIndex(category->findText("Import tests"));
    emit category->activated(category->currentIndex());
    QComboBox* sequence = FindWidget<QComboBox>(w->Data(), "ImportName");
    ASSERT_NE(sequence, nullptr);
    sequence->setCurrentIndex(sequence->findText("Chosen one"));
    emit sequence->activated(sequence->currentIndex());
    SaveShot(w, "sequences-chooser.png");
    ClickButton(w, "OK");
  });
  ASAtom category = ASAtomNull;
  std::string sequence;
  EXPECT_TRUE(ChooseCategoryAndSequence("Pick", "Which sequence?", &category, &sequence));
  FlushDeletes();
  EXPECT_EQ(category, work_);
  EXPECT_EQ(sequence, "Chosen one");
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(SequenceImportTest, ReportsListCategoriesWithTheirSequencesSortedAndTheirCommands) {
  ASSERT_TRUE(VFMemoryAddItem2(work_, "Zeta", NotesList({"last"}), nullptr));
  ASSERT_TRUE(VFMemoryAddItem2(work_, "Alpha", NotesList({"first", "second"}), nullptr));
  const ASAtom other = VFMemoryGetOrAddCategoryByName("Work", false);
  ASSERT_TRUE(VFMemoryAddItem2(other, "Only", NotesList({"one"}), nullptr));
  struct Case {
    int mode;
    const char* golden;
  } cases[] = {{kSequencesReportNames, "report-names.txt"}, {kSequencesReportCommands, "report-commands.txt"}};
  for (const Case& c : cases) {
    const std::string path = folder_ + "/" + c.golden;
    {
      ZvFileNamePtr name(NewZvFileNameFromUtf8(path.c_str()));
      char error[200] = "";
      ZvOpenFilePtr file(OpenZvFileToWrite(name.get(), error, sizeof error));
      ASSERT_TRUE(file) << error;
      EXPECT_TRUE(SequencesWriteReport(file.get(), c.mode));
      EXPECT_EQ(CloseAndDestroyZvFile(file.release()), 1);
    }
    EXPECT_EQ(ReadWhole(path), ReadWhole(std::string(ZV_SOURCE_DIR) + "/tests/sequences/golden/" + c.golden))
        << c.golden;
  }
  CollectShellMessages messages;
  ZvFileNamePtr name(NewZvFileNameFromUtf8((folder_ + "/files.txt").c_str()));
  char error[200] = "";
  ZvOpenFilePtr file(OpenZvFileToWrite(name.get(), error, sizeof error));
  EXPECT_FALSE(SequencesWriteReport(file.get(), kSequencesReportFiles + 1));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Sorry, can't do this report"});
}

}  // namespace

// An import costs the same for each sequence however many the category
// holds already (names taken are kept in a set, numbered keys handed out in
// order), measured in processor time: four times the sequences cost about
// four times as much, never sixteen. When the file alone would fit but the
// library is nearly full, the refusal says so instead of advising smaller
// imports.
TEST_F(SequenceImportTest, ImportsTakeLinearTimeAndAFullLibraryIsNamedAsTheCause) {
  auto importInto = [&](int sequences, int* count) {
    ZvCabPtr library = NumberedLibrary(1, sequences);
    WhenModal([](ZvCtlCocoaWindow* w) { ClickButton(w, "OK"); });  // into the category of that name
    ZvCabPtr values(ZvCabNewInner());
    *count = 0;
    const double start = ThreadCpuSeconds();
    EXPECT_TRUE(SequenceImportAddCatColl(nullptr, library.get(), values.get(), nullptr, count)) << sequences;
    const double spent = ThreadCpuSeconds() - start;
    FlushDeletes();
    return spent;
  };
  auto emptyCategory = [&] {
    VFMemoryDeleteCategory(work_);
    work_ = VFMemoryGetOrAddCategoryByName("Import tests", false);
  };
  constexpr int kSmall = 1500;
  int count = 0;
  const double small = importInto(kSmall, &count);
  EXPECT_EQ(count, kSmall);
  emptyCategory();
  const double large = importInto(4 * kSmall, &count);
  EXPECT_EQ(count, 4 * kSmall);
  EXPECT_EQ(ItemCollNumItems(ZvCabPtr(VFMemoryGetItemCollectionCopy(work_)).get()), 4 * kSmall);
  std::printf("[ cpu       ] import of %d sequences: %.2f s, of %d: %.2f s\n", kSmall, small, 4 * kSmall, large);
  EXPECT_LT(large, 8 * std::max(small, 0.05)) << "the cost grows faster than the number of sequences";

  // 19,000 fill the library nearly to its limit; then a file that alone
  // would fit is refused, naming the library as full.
  emptyCategory();
  const double full = importInto(19000, &count);
  EXPECT_EQ(count, 19000);
  std::printf("[ cpu       ] import of 19000 sequences: %.2f s\n", full);
  CollectShellMessages messages;
  int asked = 0;
  ZvCabPtr more = NumberedLibrary(1, kSmall);
  EXPECT_FALSE(ImportCancellingQuestions(more.get(), &asked, &count));
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(messages.Texts().size(), 1u);
  const std::string text = messages.Texts()[0];
  EXPECT_NE(text.find("the library 19000 already"), std::string::npos) << text;
  EXPECT_NE(text.find("the library is nearly full"), std::string::npos) << text;
  EXPECT_EQ(text.find("import fewer"), std::string::npos) << text;
}
