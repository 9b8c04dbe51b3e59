// The stock modal prompts against the fake platform, the user acting from
// the modal loop: the string prompt's length limit and its refusal of an
// empty answer, the radio prompt's index or -1, and the interactive-only
// elements and the open-dialog pointer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "StockTestSupport.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageOutput.h"
#include "dialogs/ZvCtlStockPrompts.h"

namespace {

class StockPrompts : public ::testing::Test {
 protected:
  FakePlatform platform;
  FakeHost host;
  SAutoMessageState saved{};
  ZvCabPtr messages{ZvCabNewInner()};

  void SetUp() override {
    SaveAutoMessageState(&saved);
    AutoMessageSetZvCabListDest(messages.get(), 0);
  }
  void TearDown() override { RestoreAutoMessageState(&saved); }

  // The texts of the messages output so far.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (ASInt32 i = 0;; ++i) {
      SZvCab* m = ZvCabGetCabNumKey(messages.get(), i);
      if (!m) break;
      const char* s = ZvCabGetString(m, "S");
      texts.push_back(s ? s : "");
    }
    return texts;
  }
};

// The shown prompt's text field and a click on a button by id.
FakeControl* Field(SMacDialogInfo* window, const char* key) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  return ControlOf(data, ElemWithKey(data->dialog, key));
}

bool IsOpen(SMacDialogInfo* window) { return ZvCtlDataForDialog(window) != nullptr; }

TEST_F(StockPrompts, StringPromptAnswersAtMostTheBufferLessOne) {
  char buffer[8] = "unset";
  bool refusedLong = false;
  std::string initial;
  platform.modalScript = [&](SMacDialogInfo* w) {
    initial = Field(w, "S")->text;
    Field(w, "S")->text = "abcdefghij";  // 10 bytes: more than the field takes
    Click(w, 1);
    refusedLong = IsOpen(w);
    Field(w, "S")->text = "abcdefg";
    Click(w, 1);
  };
  EXPECT_TRUE(ZvCtlStock_RunStringPrompt(buffer, sizeof buffer, "start", "Name:", "Title", nullptr, nullptr));
  EXPECT_EQ(initial, "start");
  EXPECT_TRUE(refusedLong);
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_EQ(std::strlen(buffer), 7u);
}

TEST_F(StockPrompts, StringPromptFillsSmallBuffersExactlyAndRefusesAZeroSize) {
  // A one-byte buffer only ever answers the empty text; a buffer that just
  // holds a two-byte character keeps it whole.
  char one[1] = {'x'};
  platform.modalScript = [&](SMacDialogInfo* w) {
    Field(w, "S")->text = "";
    Click(w, 1);
  };
  EXPECT_TRUE(ZvCtlStock_RunStringPrompt(one, sizeof one, "", "P", "T", nullptr, nullptr));
  EXPECT_EQ(one[0], '\0');
  char buffer[5] = "....";
  platform.modalScript = [&](SMacDialogInfo* w) {
    Field(w, "S")->text = "ab\xC3\xA9";  // 4 bytes, the last two one character
    Click(w, 1);
  };
  EXPECT_TRUE(ZvCtlStock_RunStringPrompt(buffer, sizeof buffer, "", "P", "T", nullptr, nullptr));
  EXPECT_STREQ(buffer, "ab\xC3\xA9");
  EXPECT_FALSE(ZvCtlStock_RunStringPrompt(buffer, 0, "", "P", "T", nullptr, nullptr));
}

TEST_F(StockPrompts, StringPromptRefusesAnEmptyAnswerAndKeepsTheDialogOpen) {
  char buffer[32] = "";
  bool stillOpen = false, focused = false;
  std::vector<std::string> afterEmpty;
  std::string why;
  platform.modalScript = [&](SMacDialogInfo* w) {
    Field(w, "S")->text = "";
    Click(w, 1);
    stillOpen = IsOpen(w);
    afterEmpty = Messages();
    focused = Field(w, "S")->focused;
    why = Field(w, "S")->refusedReason;
    Field(w, "S")->text = "Report";
    Click(w, 1);
  };
  EXPECT_TRUE(ZvCtlStock_RunStringPrompt(buffer, sizeof buffer, "", "Name:", "T",
                                         ZvCtlStock_RunStringPrompt_Callback_NotEmpty, nullptr));
  EXPECT_TRUE(stillOpen);
  // Said beside the field, which takes the focus; no alert.
  EXPECT_TRUE(afterEmpty.empty());
  EXPECT_TRUE(focused);
  EXPECT_EQ(why, Msg("common.err.blank"));
  EXPECT_STREQ(buffer, "Report");
}

TEST_F(StockPrompts, CancelledStringPromptLeavesTheBufferAndForgetsTheText) {
  char buffer[16] = "kept";
  platform.modalScript = [&](SMacDialogInfo* w) {
    Field(w, "S")->text = "typed";
    Click(w, 2);
  };
  EXPECT_FALSE(ZvCtlStock_RunStringPrompt(buffer, sizeof buffer, "first", "P", "T", nullptr, nullptr));
  EXPECT_STREQ(buffer, "kept");
  // The next prompt starts from its own initial text, not the last one.
  std::string shown;
  platform.modalScript = [&](SMacDialogInfo* w) {
    shown = Field(w, "S")->text;
    Click(w, 2);
  };
  ZvCtlStock_RunStringPrompt(buffer, sizeof buffer, "second", "P", "T", nullptr, nullptr);
  EXPECT_EQ(shown, "second");
}

TEST_F(StockPrompts, RadioPromptAnswersTheChosenIndexOrMinusOne) {
  const char* const labels[] = {"Front", "Back", "Both", nullptr};
  struct Case {
    int initial;
    int click;  // index of the radio to click, -1 none
    int button;
    int expected;
  };
  const Case cases[] = {{1, -1, 1, 1}, {0, 2, 1, 2}, {2, 0, 2, -1}, {0, -1, 2, -1}};
  for (const Case& c : cases) {
    std::vector<bool> checkedAtOpen;
    platform.modalScript = [&](SMacDialogInfo* w) {
      SZvCtlData* data = ZvCtlDataForDialog(w);
      std::vector<SZvCtlElem*> radios;
      for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated)
        if (e->type == zvCtlRadioButton) radios.push_back(e);
      for (SZvCtlElem* r : radios) checkedAtOpen.push_back(ControlOf(data, r)->checked);
      if (c.click >= 0) Click(w, IdOfElem(data, radios[static_cast<std::size_t>(c.click)]));
      Click(w, c.button);
    };
    EXPECT_EQ(ZvCtlStock_RunRadioPrompt("Print which side?", nullptr, labels, c.initial, "T"), c.expected);
    ASSERT_EQ(checkedAtOpen.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(checkedAtOpen[static_cast<std::size_t>(i)], i == c.initial);
  }
}

TEST_F(StockPrompts, InteractiveOnlyElementsFollowTheRunCabinet) {
  for (bool interactive : {true, false}) {
    ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
    SZvCtlElem* hidden = ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, -1, "a", nullptr);
    SZvCtlElem* disabled = ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, -1, "b", nullptr);
    SZvCtlElem* plugin = ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, -1, "c", nullptr);
    ZvCtlStock_SetElemHiddenUnlessInteractive(d.get(), hidden);
    ZvCtlStock_SetElemDisabledUnlessInteractive(d.get(), disabled);
    ZvCtlStock_SetElemDisabledUnlessPlugin(d.get(), plugin);
    SMacDialogInfo* slot = nullptr;
    ZvCtlSetActionCallback(hidden, 0, ZvCtlCallbackAutoActiveDialogPtr, &slot);
    SZvCtlData* data = ZvCtlCreateData(d.get());
    ZvCtlDataPtr holder(data);
    ZvCabPutBool(data->runCab, "Interactive", interactive);
    SMacDialogInfo* w = ZvCtlPlatformTestModeless(data, nullptr);
    EXPECT_EQ(slot, w);
    EXPECT_EQ(ControlOf(data, hidden)->visible, interactive);
    EXPECT_EQ(ControlOf(data, disabled)->enabled, interactive);
    EXPECT_TRUE(ControlOf(data, plugin)->enabled);
    ZvCtlTerminateDialog(w, data, 2);
    EXPECT_EQ(slot, nullptr);
  }
}

}  // namespace
