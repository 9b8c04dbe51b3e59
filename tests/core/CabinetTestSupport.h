// Helpers shared by the cabinet tests: collecting the reports that the
// store makes through the message output, and listing keys in order.
#pragma once

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"

// While alive, every message goes to reports instead of being shown.
class ReportCollector {
 public:
  ReportCollector() {
    SaveAutoMessageState(&saved_);
    SAutoMessageState collect{5, &Collect, &reports};
    RestoreAutoMessageState(&collect);
  }
  ~ReportCollector() { RestoreAutoMessageState(&saved_); }
  ReportCollector(const ReportCollector&) = delete;
  ReportCollector& operator=(const ReportCollector&) = delete;

  // True when some report equals the text.
  bool Has(const std::string& text) const {
    for (const auto& r : reports) {
      if (r == text) return true;
    }
    return false;
  }

  std::vector<std::string> reports;

 private:
  static void Collect(const char* text, EAutoMessageType, void* destination) {
    static_cast<std::vector<std::string>*>(destination)->push_back(text ? text : "");
  }
  SAutoMessageState saved_{};
};

// The top-level keys of a cabinet in enumeration order.
inline std::vector<std::string> KeysOf(SZvCab* cab) {
  std::vector<std::string> keys;
  ZvCabConstEnum(
      cab,
      [](SZvCab*, const char* key, EZvCabValueType, void* user) -> ASInt32 {
        static_cast<std::vector<std::string>*>(user)->push_back(key);
        return 1;
      },
      &keys);
  return keys;
}

using Keys = std::vector<std::string>;

// Texts of the store's reports.
inline const std::string kReportWriteDuringConstEnum = "ZvCab error: cannot modify while running constant enumeration";
inline const std::string kReportAlreadyOwned = "ZvCab error: cabinet already owned";
inline const std::string kReportNotOwned = "ZvCab error: cabinet value is not owned by us";
inline const std::string kReportPathPartTooLong = "ZvCab error: a part of the key path is longer than 511 bytes";
