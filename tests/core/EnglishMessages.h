// Fills the system message table with the English source texts, for tests of
// code that shows or returns message texts. Keys the table already knows are
// left alone, so it can be called from any test, any number of times.
#pragma once

#include <fstream>
#include <string>

#include "core/messages/MessageTable.h"

inline void LoadEnglishMessagesForTest() {
  InitSystemMessageTable();
  std::ifstream in(std::string(ZV_SOURCE_DIR) + "/resources/messages/en.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string key = line.substr(0, tab);
    if (KnownMessageInTableByKey(gSystemMessageTable, key.c_str())) continue;
    AddMessage(key.c_str(), line.substr(tab + 1).c_str(), gSystemMessageTable, 1);
  }
}
