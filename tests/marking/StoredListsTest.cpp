// Every stored list the system reads, through the reader that uses it: a
// list whose keys start at 1, have gaps or come out of order is read in key
// order; two keys naming one index (7 and 007) are refused by the stored
// form's reader, naming 007; a key that looks like an index but is none
// (1e300, 007 alone, a digit of another script, a line break, a sign) is
// refused naming it by the readers of numbered lists, and kept by the
// collections whose stored forms hold named keys beside numbered ones
// (categories, panels and page sizes list it after them).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "commands/CmdListDescribe.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdListWalk.h"
#include "commands/CmdTypes.h"
#include "commands/VFMemory.h"
#include "commands/VFPersist.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/messages/MessageTable.h"
#include "core/persist/ZvCabPersist.h"
#include "core/xml/ZvCabXML.h"
#include "dialogs/StringMru.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "dialogs/ZvCtlTypes.h"
#include "imposition/ManualImpositionCommands.h"
#include "imposition/ManualImpositionPlan.h"
#include "marking/DataMergeEngine.h"
#include "marking/DataMergeParams.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "sequences/ConditionCommand.h"
#include "sequences/PartialsCommand.h"
#include "shell/CustomPanelStore.h"
#include "shell/PageSizePicker.h"

namespace {

// One item of a list: its key and the marker it carries ("A", "B", ...).
struct SKeyed {
  std::string key;
  std::string marker;
};
using Keyed = std::vector<SKeyed>;

// What a reader made of a list: the markers in the order it read them, or the
// message of its refusal.
struct SRead {
  std::vector<std::string> markers;
  std::string refusal;
  // For the lists the system writes back (recent files, a document's
  // history, the sequences library): the damaged keys given that are gone
  // from the stored form after a change was stored.
  std::vector<std::string> lostOnChange;
};

// The damaged keys given (any but an index as the writer writes it, which a
// list may renumber) that the stored cabinet no longer holds.
std::vector<std::string> KeysLost(SZvCab* stored, const Keyed& items) {
  std::vector<std::string> lost;
  for (const SKeyed& item : items) {
    const bool index = !item.key.empty() && item.key.size() <= 9 &&
                       item.key.find_first_not_of("0123456789") == std::string::npos &&
                       (item.key == "0" || item.key[0] != '0');
    if (!index && !ZvCabKnown(stored, item.key.c_str())) lost.push_back(item.key);
  }
  return lost;
}

// The list's parent as its store keeps it: written in the stored form and read
// back, as every store, import and history does. A form that cannot be read
// whole is the refusal, naming the element it stops at.
ZvCabPtr Stored(SZvCab* cab, std::string* refusal) {
  const std::string form = ZvCabToXMLString(cab);
  bool damaged = false;
  std::string firstBad;
  ZvCabPtr read(ZvCabReadFromBuffer(form.data(), form.size(), &damaged, &firstBad));
  if (!damaged) return read;
  *refusal = "damaged form: " + firstBad;
  return nullptr;
}

// The list stored as a document's command history and read back, as a
// document someone sent holds it: the document, with the history read into
// *read, or null with the refusal when the form cannot be read whole.
DocPtr StoredInDocument(SZvCab* list, const std::string& path, ZvCabPtr* read, std::string* refusal) {
  DocPtr doc = OpenPdf(MakeNumberedTextPdf(path, 1, 200, 200));
  PDDocStoreCommandListFromZvCab(doc.get(), list, "", true);
  std::string firstBad;
  read->reset(PDDocGetCommandListAsZvCab(doc.get(), nullptr, &firstBad));
  if (*read) return doc;
  *refusal = "damaged form: " + firstBad;
  return nullptr;
}

// The refusal of a reader that reports it: the last message said.
std::string LastOf(const CollectShellMessages& messages) {
  const std::vector<std::string> texts = messages.Texts();
  return texts.empty() ? std::string() : texts.back();
}

SZvCab* Record(const std::string& marker) {
  SZvCab* record = ZvCabNewInner();
  CmdItemSetCategory(record, kCmdCatHistoryItem);
  ZvCabPutAtom(record, "Command", ASAtomFromString(marker.c_str()));
  ZvCabPutCab(record, "Params", ZvCabNewInner());
  return record;
}

// A command list of records whose unregistered commands are the markers.
ZvCabPtr CommandList(const Keyed& items, ECmdItemCategory category) {
  ZvCabPtr list(ZvCabNewInner());
  CmdItemSetCategory(list.get(), category);
  for (const SKeyed& item : items) ZvCabPutCab(list.get(), item.key.c_str(), Record(item.marker));
  return list;
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= text.size() && !text.empty();) {
    const std::size_t end = text.find(separator, at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + separator.size();
  }
  return parts;
}

// How a list kind treats a key that looks like an index but is none.
enum class ENamed { kRefused, kListedAfter };

struct SListKind {
  const char* name;
  ENamed named;
  bool sorted;  // the reader lists by caption, not by key: only what is read counts
  std::function<SRead(const Keyed&)> read;
};

// ---- The readers

SRead ReadHistory(const Keyed& items, const std::string& folder) {
  // The history inside a document, walked as a replay, an import or a
  // display walks it.
  SRead out;
  ZvCabPtr list = CommandList(items, kCmdCatHistoryList);
  ZvCabPtr read;
  DocPtr doc = StoredInDocument(list.get(), folder + "/history.pdf", &read, &out.refusal);
  if (!doc) return out;
  CollectShellMessages messages;
  std::vector<std::string> walked;
  auto proc = [](ECmdItemCategory, SZvCab* record, ASInt32, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(ASAtomGetString(ZvCabGetAtom(record, "Command", 0)));
    return true;
  };
  if (!EnumCommandList(read.get(), kEnumItems, proc, &walked)) out.refusal = LastOf(messages);
  else out.markers = walked;
  // The next command's record goes into the history beside what it holds.
  CommandListControllerAddCommandRecord(doc.get(), Record("Z"));
  ZvCabPtr after(PDDocGetCommandListAsZvCab(doc.get(), nullptr));
  out.lostOnChange = after ? KeysLost(after.get(), items) : std::vector<std::string>{"the whole list"};
  return out;
}

SRead ReadSequence(const Keyed& items) {
  // A library sequence, by the walk its checks make and the line that names
  // its commands.
  SRead out;
  ZvCabPtr list = CommandList(items, kCmdCatCommandList);
  ZvCabPtr stored = Stored(list.get(), &out.refusal);
  if (!stored) return out;
  CollectShellMessages messages;
  if (!VerifyCommandListRequirements(nullptr, stored.get()) && LastOf(messages).find("damaged") != std::string::npos) {
    out.refusal = LastOf(messages);
    return out;
  }
  char text[1000] = "";
  CommandList_DisplayCommands(stored.get(), text, sizeof text);
  out.markers = Split(text, GetSystemMessage("common.special.comma.for.list"));
  return out;
}

SRead ReadCategories(const Keyed& items) {
  SRead out;
  ZvCabPtr library(ZvCabNewInner());
  CmdItemSetCategory(library.get(), kCmdCatVFCatCollection);
  for (const SKeyed& item : items) {
    SZvCab* category = ZvCabNewInner();
    CmdItemSetCategory(category, kCmdCatVFCmdCollection);
    ZvCabPutStringCopy(category, "Name", item.marker.c_str());
    ZvCabPutCab(category, "Item", ZvCabNewInner());
    ZvCabPutCab(library.get(), item.key.c_str(), category);
  }
  ZvCabPtr stored = Stored(library.get(), &out.refusal);
  if (!stored) return out;
  ZvCabPtr list(ItemListForCategories(stored.get(), nullptr, kCategoryListNoFilter | kCategoryListNoNotices));
  for (const SZvCabArrayCab& row : ZvCabArrayCabs(list.get()))
    if (ZvCabGetAtom(row.cab, "E", ASAtomNull) != ASAtomFromString(kVFAddNewCategoryKey))
      out.markers.push_back(ZvCabGetString(row.cab, "S"));
  // A sequence remembered into the first category, as a change of the library does.
  ZvCabPtr sequence = CommandList({{"0", "Z"}}, kCmdCatCommandList);
  EXPECT_TRUE(VFMemoryAddItem2(ASAtomFromString(items.front().key.c_str()), "Z", sequence.release(), stored.get()));
  out.lostOnChange = KeysLost(stored.get(), items);
  return out;
}

SRead ReadPanels(const Keyed& items) {
  SRead out;
  ZvCabPtr root(ZvCabNewInner());
  for (const SKeyed& item : items) {
    SZvCab* panel = ZvCabNewInner();
    ZvCabPutStringCopy(panel, "Name", item.marker.c_str());
    ZvCabPutStringCopy(panel, "Lines", "");
    ZvCabPutCab(root.get(), ("Panels:Panels:" + item.key).c_str(), panel);
  }
  ZvCabPtr stored = Stored(root.get(), &out.refusal);
  if (!stored) return out;
  EXPECT_TRUE(RestorePanelsCollectionFromCab(stored.get()));
  out.markers = SavedPanelNames();
  return out;
}

SRead ReadPageSizes(const Keyed& items) {
  SRead out;
  ZvCabPtr sizes(ZvCabNewInner());
  double width = 100;
  for (const SKeyed& item : items)
    ZvCabPutCab(sizes.get(), item.key.c_str(), NewPageSizeCabBlankPoints(item.marker.c_str(), false, width += 10, 500));
  ZvCabPtr stored = Stored(sizes.get(), &out.refusal);
  if (!stored) return out;
  ZvCabPtr list(PageSizeCollectionMakeItemList(stored.get(), 0x02));
  for (const SZvCabArrayCab& row : ZvCabArrayCabs(list.get()))
    if (const char* name = ZvCabGetString(row.cab, "D:Name")) out.markers.push_back(name);
  return out;
}

SRead ReadRecentFiles(const Keyed& items) {
  SRead out;
  ZvCabPtr list(ZvCabNewInner());
  for (const SKeyed& item : items) ZvCabPutStringCopy(list.get(), item.key.c_str(), item.marker.c_str());
  ZvCabPtr stored = Stored(list.get(), &out.refusal);
  if (!stored) return out;
  SZvCabPersist* persist = SelectVFPersist("MRU:StoredListsTest");
  ZvCabPersistReplaceCab(persist, "MRU:StoredListsTest", stored.get(), true);
  CollectShellMessages messages;
  StringMruPtr mru(NewStringMru(persist, "MRU:StoredListsTest", 10, kStringMruStoreOnAdd));
  out.refusal = LastOf(messages);
  for (int i = 0; i < StringMruCurrentEntries(mru.get()); ++i) out.markers.push_back(StringMruGetString(mru.get(), i));
  if (!out.refusal.empty()) out.markers.clear();  // named and not used: a refusal
  // The next file used goes to the front of the list and the list is stored.
  StringMruAddString(mru.get(), "Z");
  ZvCabPtr after(ZvCabPersistGetCabRead(persist, "MRU:StoredListsTest"));
  out.lostOnChange = KeysLost(after.get(), items);
  return out;
}

SRead ReadManualHistory(const Keyed& items, const std::string& folder) {
  // The manual imposition's read of its target's history: the Add records it
  // repeats, by their source pages (the marker's letter: A is page 1).
  SRead out;
  ZvCabPtr list(ZvCabNewInner());
  CmdItemSetCategory(list.get(), kCmdCatHistoryList);
  for (const SKeyed& item : items) {
    SZvCab* record = Record("ManualImpositionAdd");
    ZvCabPutInt(record, "Params:FromPage", item.marker[0] - 'A' + 1);
    ZvCabPutInt(record, "Params:ToPage", 1);
    ZvCabPutCab(list.get(), item.key.c_str(), record);
  }
  ZvCabPtr read;
  DocPtr doc = StoredInDocument(list.get(), folder + "/target.pdf", &read, &out.refusal);
  if (!doc) return out;
  std::string damaged;
  ZvCabPtr history(ManualImpositionPDDocGetCommandListAsZvCab(doc.get(), &damaged));
  if (!history) {
    out.refusal = FormatSystemMessage("cmdlist.err.damagedkey", {damaged});
    return out;
  }
  SManualRun run;
  ZvCabPtr repeated(GetRepeatableManualCommandList(history.get(), &run));
  for (const SZvCabArrayCab& record : ZvCabArrayCabs(repeated.get()))
    out.markers.push_back(std::string(1, static_cast<char>('A' - 1 + ZvCabGetInt(record.cab, "Params:FromPage", 0))));
  return out;
}

// Data merge: the columns its fields use, in field order (fields) or in the
// order of one text block's items (blocks).
SRead ReadMergeColumns(SZvCab* params) {
  SRead out;
  ZvCabPtr stored = Stored(params, &out.refusal);
  if (!stored) return out;
  const std::string damaged = DataMergeParamsDamagedKey(stored.get());
  if (!damaged.empty()) {
    out.refusal = FormatSystemMessage("common.err.damagedparam", {damaged});
    return out;
  }
  for (ASInt32 n = 0; const char* column = DataMergeAllFieldsGetNthUsedColumnName(stored.get(), n); ++n)
    out.markers.push_back(column);
  return out;
}

SRead ReadMergeFields(const Keyed& items) {
  ZvCabPtr params(ZvCabNewInner());
  for (const SKeyed& item : items) {
    SZvCab* field = ZvCabNewInner();
    ZvCabPutAtom(field, DataMergeFieldKey::kFieldMode, ASAtomFromString("SimpleText"));
    ZvCabPutStringCopy(field, DataMergeFieldKey::kFieldName, item.marker.c_str());
    ZvCabPutCab(params.get(), (std::string(DataMergeKey::kFields) + ":" + item.key).c_str(), field);
  }
  return ReadMergeColumns(params.get());
}

SRead ReadMergeBlock(const Keyed& items) {
  ZvCabPtr params(ZvCabNewInner());
  SZvCab* field = ZvCabNewInner();
  ZvCabPutAtom(field, DataMergeFieldKey::kFieldMode, ASAtomFromString("TextBlock"));
  for (const SKeyed& item : items)
    ZvCabPutStringCopy(field, (std::string(DataMergeFieldKey::kTextBlock) + ":" + item.key + ":FieldName").c_str(),
                       item.marker.c_str());
  ZvCabPutCab(params.get(), (std::string(DataMergeKey::kFields) + ":0").c_str(), field);
  return ReadMergeColumns(params.get());
}

// The describer's lines of a composite command's lists: each list's command
// is named "Mark" and the marker, on a line of its own.
std::vector<std::string> MarkersInLines(SZvCab* lines) {
  std::vector<std::string> markers;
  for (const SZvCabArrayString& line : ZvCabArrayStrings(lines)) {
    const std::string text = line.text;
    const std::size_t at = text.find("Mark");
    if (at != std::string::npos && at + 4 < text.size()) markers.push_back(text.substr(at + 4, 1));
  }
  return markers;
}

// A composite command's lists, each under its key of "Subcommands" holding one
// command named "Mark" and the marker, read by its describer once its check
// of damaged keys passed (the run and the dialog make the same check first).
SRead ReadComposite(SZvCab* params, const Keyed& items, std::string (*damagedKey)(SZvCab*),
                    SZvCab* (*describer)(SZvCab*, SZvCab*)) {
  SRead out;
  for (const SKeyed& item : items)
    ZvCabPutCab(params, ("Subcommands:" + item.key).c_str(),
                CommandList({{"0", "Mark" + item.marker}}, kCmdCatCommandList).release());
  ZvCabPtr stored = Stored(params, &out.refusal);
  if (!stored) return out;
  const std::string damaged = damagedKey(stored.get());
  if (!damaged.empty()) {
    out.refusal = FormatSystemMessage("common.err.damagedparam", {damaged});
    return out;
  }
  ZvCabPtr lines(describer(nullptr, stored.get()));
  out.markers = MarkersInLines(lines.get());
  return out;
}

SRead ReadConditions(const Keyed& items) {
  // Sub-conditions 1, 2, ... (0 is the otherwise list), each with its list.
  ZvCabPtr params(ZvCabNewInner());
  ConditionFillDefaultParams(params.get());
  return ReadComposite(params.get(), items, ConditionDamagedKey, CmdMgrConditionDescriber);
}

SRead ReadPartials(const Keyed& items) {
  // The pieces of a page-list split: each page list with its list.
  ZvCabPtr params(ZvCabNewInner());
  PartialsFillDefaultParams(params.get());
  ZvCabPutAtom(params.get(), "PageCountSplitType", ASAtomFromString("List"));
  for (const SKeyed& item : items) ZvCabPutStringCopy(params.get(), ("PageList:" + item.key).c_str(), "1");
  return ReadComposite(params.get(), items, PartialsDamagedKey, CmdMgrPartialsDescriber);
}

SRead ReadTabRows(const Keyed& items) {
  // A row of tabs from entries a caller keeps (a dialog description's own).
  SRead out;
  ZvCabPtr entries(ZvCabNewInner());
  for (const SKeyed& item : items) {
    SZvCab* entry = ZvCabNewInner();
    ZvCabPutStringCopy(entry, "S", item.marker.c_str());
    ZvCabPutAtom(entry, "E", ASAtomFromString(item.marker.c_str()));
    ZvCabPutCab(entries.get(), item.key.c_str(), entry);
  }
  ZvCabPtr stored = Stored(entries.get(), &out.refusal);
  if (!stored) return out;
  ZvCtlDialogPtr dialog(ZvCtlNewDialog("Tabs", 0));
  SZvCtlElem* group = nullptr;
  CollectShellMessages messages;
  ZvCtlStockTabCreate(dialog.get(), nullptr, stored.release(), nullptr, "Tab", &group);
  out.refusal = LastOf(messages);
  if (!out.refusal.empty()) return out;  // named, and the entry makes no tab
  for (SZvCtlElem* tab = group ? group->firstChild : nullptr; tab; tab = tab->nextSibling)
    out.markers.push_back(tab->text ? tab->text : "");
  return out;
}

}  // namespace

TEST(StoredLists, EveryListIsReadInKeyOrderOrRefusedNamingTheKey) {
  const std::string folder = TestFolder("stored-lists");
  const std::vector<SListKind> kinds = {
      {"histories", ENamed::kRefused, false, [&](const Keyed& k) { return ReadHistory(k, folder); }},
      {"sequences", ENamed::kRefused, false, ReadSequence},
      {"categories", ENamed::kListedAfter, true, ReadCategories},
      {"panels", ENamed::kListedAfter, false, ReadPanels},
      {"page sizes", ENamed::kListedAfter, true, ReadPageSizes},
      {"recent files", ENamed::kRefused, false, ReadRecentFiles},
      {"manual-imposition history", ENamed::kRefused, false,
       [&](const Keyed& k) { return ReadManualHistory(k, folder); }},
      {"data-merge fields", ENamed::kRefused, false, ReadMergeFields},
      {"data-merge blocks", ENamed::kRefused, false, ReadMergeBlock},
      {"conditions", ENamed::kRefused, false, ReadConditions},
      {"partials", ENamed::kRefused, false, ReadPartials},
      {"tab rows", ENamed::kRefused, false, ReadTabRows},
  };
  struct SCase {
    const char* what;
    Keyed items;
    std::vector<std::string> read;  // in key order; empty: refused naming `named`
    const char* named;
    bool damagedKey = false;  // the last item's key is damaged: kept by the collections
  };
  // Conditions number their sub-conditions from 1 (0 is the otherwise list),
  // so the lists here start at 1 or above where the order is checked.
  const std::vector<SCase> plainCases = {
      {"keys from 1", {{"1", "A"}, {"2", "B"}, {"3", "C"}}, {"A", "B", "C"}, ""},
      {"gaps", {{"2", "A"}, {"5", "B"}, {"9", "C"}}, {"A", "B", "C"}, ""},
      {"out of order", {{"9", "A"}, {"2", "B"}}, {"B", "A"}, ""},
      {"7 and 007", {{"7", "A"}, {"007", "B"}}, {}, "N=\"007\""},
  };
  // Keys that look like an index but are none: the one text of an index is
  // its digits as the writer writes them, so every other shape is refused by
  // the readers of numbered lists, naming it, and kept as a named key (or by
  // its number, 007) by the collections.
  const struct {
    const char* key;
    const char* named;  // as the refusal names it
  } damagedShapes[] = {
      {"1e300", "1e300"},
      {"007", "007"},                            // a leading zero, alone
      {"\xD9\xA3", "\xD9\xA3"},                  // Arabic-Indic 3
      {"\xEF\xBC\x91", "\xEF\xBC\x91"},          // full-width 1
      {"\xC2\xB9", "\xC2\xB9"},                  // superscript 1
      {"\n1", "&#10;1"},                         // a leading line break
      {"1\n", "1&#10;"},                         // a line break after the digits
      {"\t1", "&#9;1"},                          // a tab
      {" 1", " 1"},                              // a blank
      {"+1", "+1"},                              // a sign
      {"-1", "-1"},                              //
      {"\xE2\x88\x92\x31", "\xE2\x88\x92\x31"},  // the minus sign and 1
      {"\xE2\x80\x8B\x31", "&#8203;1"},          // a zero-width space and 1
      {"\xE3\x80\x80\xEF\xBC\x8B\xEF\xBC\x92",
       "&#12288;\xEF\xBC\x8B\xEF\xBC\x92"},  // ideographic space, full-width plus, 2
  };
  std::vector<SCase> cases = plainCases;
  for (const auto& shape : damagedShapes)
    cases.push_back({"a damaged key", {{"1", "A"}, {shape.key, "B"}}, {}, shape.named, true});
  for (const SListKind& kind : kinds) {
    for (const SCase& c : cases) {
      const std::string named = c.named;
      SCOPED_TRACE(std::string(kind.name) + ", " + c.what + (c.damagedKey ? " \"" + named + "\"" : ""));
      SRead got = kind.read(c.items);
      // Nothing given is dropped from the stored form by the next change:
      // a damaged key stays as it was written.
      EXPECT_EQ(got.lostOnChange, std::vector<std::string>{});
      std::vector<std::string> expected = c.read;
      if (c.damagedKey && kind.named == ENamed::kListedAfter) expected = {"A", "B"};
      if (expected.empty()) {
        EXPECT_TRUE(got.markers.empty()) << got.markers.front();
        EXPECT_NE(got.refusal.find(named), std::string::npos) << "refused naming the key: " << got.refusal;
        continue;
      }
      EXPECT_EQ(got.refusal, "");
      if (kind.sorted) {
        std::sort(got.markers.begin(), got.markers.end());
        std::sort(expected.begin(), expected.end());
      }
      EXPECT_EQ(got.markers, expected);
    }
  }
}
