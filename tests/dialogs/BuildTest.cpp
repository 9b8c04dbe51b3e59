// The shared element builders: each adds one element of its kind with the
// flags, id, parent and text given, radios grouped by their key (under the
// export-key prefix) and exporting their value, buttons with their click
// callback and tooltip, and the message forms showing the key's text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../core/EnglishMessages.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "host/api/HostCalls.h"

namespace {

// Checks the element builders through a table: each row holds a lambda that calls one builder and
// the fields the resulting element must have. CheckCase makes a fresh description, runs the lambda
// under a parent group and compares the element with the row, once without and once with an
// export-key prefix. No dialog is opened, so this callback is never called and only its address is
// compared. A last test checks message texts against literal English words.
int Clicked(SMacDialogInfo*, int, int, void*) { return zvCtlCbGoOn; }

// Only its address matters: it proves that the user pointer given to a builder arrives unchanged
// in the action.
int gUserData = 0;

// Rows fill these fields by position, so a field added or moved here means changing every row of
// kCases.
struct BuildCase {
  const char* name;
  std::function<SZvCtlElem*(SZvCtlDialog*, SZvCtlElem*)> build;
  int type;
  const char* text;  // shown text, or the message key whose text it shows (messageKey)
  bool messageKey;
  const char* group;  // radio group key, or null for none
  int exportKind;     // -1: no export info
  const char* exportKey;
  // Compared for radio buttons only; for check boxes just the key and kind of the export are
  // checked.
  int exportValue;  // an atom name's atom when valueAtom
  const char* valueAtom;
  bool clicks;
  const char* tip;  // message key of the tooltip, or null for none
};

// Two flags and an id that every builder must pass through unchanged, so one that drops or
// replaces them fails its row.
constexpr std::uint32_t kFlags = zvCtlFlag_SameRow | zvCtlFlag_Disabled;
constexpr short kId = 42;

const BuildCase kCases[] = {
    {"text", [](SZvCtlDialog* d, SZvCtlElem* p) { return ZvCtlBuildText(d, p, "Plain", kFlags, kId); }, zvCtlStaticText,
     "Plain", false, nullptr, -1, nullptr, 0, nullptr, false, nullptr},
    {"message text",
     [](SZvCtlDialog* d, SZvCtlElem* p) { return ZvCtlBuildMessageText(d, p, "common.button.apply", kFlags, kId); },
     zvCtlStaticText, "common.button.apply", true, nullptr, -1, nullptr, 0, nullptr, false, nullptr},
    {"group box",
     [](SZvCtlDialog* d, SZvCtlElem* p) { return ZvCtlBuildMessageGroupBox(d, p, "common.button.ok", kFlags, kId); },
     zvCtlGroupBox, "common.button.ok", true, nullptr, -1, nullptr, 0, nullptr, false, nullptr},
    {"button without action", [](SZvCtlDialog* d, SZvCtlElem* p) { return ZvCtlBuildButton(d, p, "Go", kFlags, kId); },
     zvCtlPushButton, "Go", false, nullptr, -1, nullptr, 0, nullptr, false, nullptr},
    {"message button",
     [](SZvCtlDialog* d, SZvCtlElem* p) {
       return ZvCtlBuildMessageButton(d, p, "common.button.ok", kFlags, kId, Clicked, &gUserData);
     },
     zvCtlPushButton, "common.button.ok", true, nullptr, -1, nullptr, 0, nullptr, true, nullptr},
    {"button with tip",
     [](SZvCtlDialog* d, SZvCtlElem* p) {
       return ZvCtlBuildMessageButtonWithTip(d, p, "common.button.apply", "uimask.tip.apply", kFlags, kId, Clicked,
                                             &gUserData);
     },
     zvCtlPushButton, "common.button.apply", true, nullptr, -1, nullptr, 0, nullptr, true, "uimask.tip.apply"},
    {"button with no tip",
     [](SZvCtlDialog* d, SZvCtlElem* p) {
       // A null tip key must leave the tooltip null, yet the click callback is still attached.
       return ZvCtlBuildMessageButtonWithTip(d, p, "common.button.apply", nullptr, kFlags, kId, Clicked, &gUserData);
     },
     zvCtlPushButton, "common.button.apply", true, nullptr, -1, nullptr, 0, nullptr, true, nullptr},
    {"radio exporting nothing",
     [](SZvCtlDialog* d, SZvCtlElem* p) {
       // The key here only groups the buttons; no export info with a key may result, unlike the
       // atom, bool and int radios below.
       return ZvCtlBuildMessageRadio(d, p, "Mode", "common.button.ok", kFlags, kId);
     },
     zvCtlRadioButton, "common.button.ok", true, "Mode", -1, nullptr, 0, nullptr, false, nullptr},
    {"atom radio",
     [](SZvCtlDialog* d, SZvCtlElem* p) { return ZvCtlBuildAtomRadio(d, p, "Sizing", "Custom", "Own", kFlags, kId); },
     zvCtlRadioButton, "Own", false, "Sizing", zvCtlExportAtom, "Sizing", 0, "Custom", false, nullptr},
    {"message atom radio",
     [](SZvCtlDialog* d, SZvCtlElem* p) {
       // One key serves twice, as the radio group and as the export key, while "Custom" becomes
       // the exported value as an atom.
       return ZvCtlBuildMessageAtomRadio(d, p, "Sizing", "Custom", "common.button.ok", kFlags, kId);
     },
     zvCtlRadioButton, "common.button.ok", true, "Sizing", zvCtlExportAtom, "Sizing", 0, "Custom", false, nullptr},
    {"bool radio",
     [](SZvCtlDialog* d, SZvCtlElem* p) { return ZvCtlBuildBoolRadio(d, p, "Trim", true, "Yes", kFlags, kId); },
     zvCtlRadioButton, "Yes", false, "Trim", zvCtlExportBoolean, "Trim", 1, nullptr, false, nullptr},
    {"message bool radio",
     [](SZvCtlDialog* d, SZvCtlElem* p) {
       // The value false is expected as 0 in intFirst; the row above covers true as 1.
       return ZvCtlBuildMessageBoolRadio(d, p, "Trim", false, "common.button.ok", kFlags, kId);
     },
     zvCtlRadioButton, "common.button.ok", true, "Trim", zvCtlExportBoolean, "Trim", 0, nullptr, false, nullptr},
    {"int radio",
     [](SZvCtlDialog* d, SZvCtlElem* p) { return ZvCtlBuildIntRadio(d, p, "Mode", 3, "Three", kFlags, kId); },
     zvCtlRadioButton, "Three", false, "Mode", zvCtlExportSetInteger, "Mode", 3, nullptr, false, nullptr},
    {"message int radio",
     [](SZvCtlDialog* d, SZvCtlElem* p) {
       return ZvCtlBuildMessageIntRadio(d, p, "Mode", 2, "common.button.ok", kFlags, kId);
     },
     zvCtlRadioButton, "common.button.ok", true, "Mode", zvCtlExportSetInteger, "Mode", 2, nullptr, false, nullptr},
    {"check box", [](SZvCtlDialog* d, SZvCtlElem* p) { return ZvCtlBuildCheckBox(d, p, "NewDoc", "New", kFlags, kId); },
     zvCtlCheckBox, "New", false, nullptr, zvCtlExportAtom, "NewDoc", 0, nullptr, false, nullptr},
    {"message check box",
     [](SZvCtlDialog* d, SZvCtlElem* p) {
       return ZvCtlBuildMessageCheckBox(d, p, "NewDoc", "common.button.ok", kFlags, kId);
     },
     zvCtlCheckBox, "common.button.ok", true, nullptr, zvCtlExportAtom, "NewDoc", 0, nullptr, false, nullptr},
    {"check box bound to no key",
     [](SZvCtlDialog* d, SZvCtlElem* p) { return ZvCtlBuildCheckBox(d, p, nullptr, "Free", kFlags, kId); },
     zvCtlCheckBox, "Free", false, nullptr, -1, nullptr, 0, nullptr, false, nullptr},
};

// Checks the one element a case adds, in a description with or without an
// export-key prefix.
void CheckCase(const BuildCase& c, const char* prefix) {
  // Names the row and the pass in each failure, for example "atom radio under a prefix". A failed
  // ASSERT leaves only this function, so the remaining rows still run.
  SCOPED_TRACE(std::string(c.name) + (prefix ? " under a prefix" : ""));
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  // Set before anything is built, so the prefix is in place when the builder forms its group and
  // export key.
  if (prefix) ZvCtlDialogSetExportKeyPrefix(d.get(), prefix);
  SZvCtlElem* parent = ZvCtlAddNewElement(d.get(), zvCtlLayoutGroup, 0, -1, "", nullptr);
  SZvCtlElem* e = c.build(d.get(), parent);
  ASSERT_NE(e, nullptr);
  // The element returned must also be the last one created, so a builder may not add a further
  // element after it.
  EXPECT_EQ(d->lastCreated, e);
  EXPECT_EQ(ZvCtlElemGetParent(d.get(), e), parent);
  EXPECT_EQ(e->type, c.type);
  // The ownership bit is masked out because a builder may set it itself for its key; every other
  // bit must match what was passed.
  EXPECT_EQ(e->flags & ~zvCtlFlag_OwnsExportKey, kFlags);
  EXPECT_EQ(e->controlId, kId);
  EXPECT_STREQ(e->text, c.messageKey ? GetSystemMessage(c.text) : c.text);
  // The two names are joined differently. With prefix "Pre." and key "Sizing" the group is the
  // atom of "Pre.:Sizing", with a colon, while the export key below is "Pre.Sizing", without one.
  const std::string group = c.group ? std::string(prefix ? prefix : "") + (prefix ? ":" : "") + c.group : "";
  EXPECT_EQ(e->resourceOrRadioGroup, c.group ? static_cast<int>(ASAtomFromString(group.c_str())) : 0);
  if (c.exportKind < 0) {
    // Export info may exist for an element that exports nothing, provided its key is null.
    EXPECT_TRUE(e->exportInfo == nullptr || e->exportInfo->key == nullptr);
  } else {
    ASSERT_NE(e->exportInfo, nullptr);
    EXPECT_EQ(e->exportInfo->key, std::string(prefix ? prefix : "") + c.exportKey);
    EXPECT_EQ(e->exportInfo->kind, c.exportKind);
    if (c.type == zvCtlRadioButton) {
      // An atom radio must hold the atom of its value's name and the row's number is ignored; the
      // other radios are compared with the number directly, such as 3 for the int radio.
      EXPECT_EQ(e->exportInfo->intFirst, c.valueAtom ? static_cast<int>(ASAtomFromString(c.valueAtom)) : c.exportValue);
    }
  }
  if (c.clicks) {
    ASSERT_NE(e->actions, nullptr);
    EXPECT_EQ(e->actions->trigger, zvCtlTrigClick);
    EXPECT_EQ(e->actions->actionType, zvCtlActCallback);
    EXPECT_EQ(e->actions->callback, &Clicked);
    EXPECT_EQ(e->actions->userData, &gUserData);
    // Exactly one action may be attached, so a builder that adds a second one fails here.
    EXPECT_EQ(e->actions->next, nullptr);
  } else {
    EXPECT_EQ(e->actions, nullptr);
  }
  if (c.tip) {
    EXPECT_STREQ(e->tooltip, GetSystemMessage(c.tip));
  } else {
    EXPECT_EQ(e->tooltip, nullptr);
  }
}

TEST(ElementBuilders, EachAddsItsElementWithGroupExportActionAndTip) {
  // Must come before the cases, since both the builders and the expected texts look their messages
  // up in the loaded table.
  LoadEnglishMessagesForTest();
  for (const BuildCase& c : kCases) {
    CheckCase(c, nullptr);
    CheckCase(c, "Pre.");
  }
}

// CheckCase takes its expected text from the same lookup, so it would also pass if that lookup
// merely returned the key. The literals here rule that out. The calls also leave out flags and id
// and pass a null parent, which covers the defaults and top-level elements.
TEST(ElementBuilders, MessageFormsShowTheKeysTextNotTheKey) {
  LoadEnglishMessagesForTest();
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  EXPECT_STREQ(ZvCtlBuildMessageText(d.get(), nullptr, "common.button.ok")->text, "OK");
  EXPECT_STREQ(ZvCtlBuildMessageButton(d.get(), nullptr, "common.button.apply")->text, "Apply");
}

}  // namespace
