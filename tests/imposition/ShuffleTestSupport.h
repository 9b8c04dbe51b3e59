// Helpers of the shuffle tests: alerts and questions answered by a chosen
// button while recording their texts.
#pragma once

#include <string>
#include <vector>

#include "core/messages/MessageOutput.h"

// Answers every alert with a chosen button (questions: yes for button 1,
// else no) and records the texts, notes and errors included.
class AlertAnswers {
 public:
  explicit AlertAnswers(int button) {
    gButton = button;
    gTexts.clear();
    SaveAutoMessageState(&saved_);
    static const SMessageAlertHooks hooks{Alert, Confirm, nullptr};
    SetMessageAlertHooks(&hooks);
    SetAlertZvCtlMode("test");
  }
  ~AlertAnswers() {
    SetMessageAlertHooks(nullptr);
    RestoreAutoMessageState(&saved_);
  }
  const std::vector<std::string>& Texts() const { return gTexts; }

 private:
  static int Alert(const char*, const char* text, const char* const*, int) {
    gTexts.push_back(text);
    return gButton;
  }
  static int Confirm(const char* question, const char*, const char*, const char*) {
    gTexts.push_back(question ? question : "");
    return gButton == 1 ? 1 : 0;
  }
  static inline int gButton = 1;
  static inline std::vector<std::string> gTexts;
  SAutoMessageState saved_{};
};
