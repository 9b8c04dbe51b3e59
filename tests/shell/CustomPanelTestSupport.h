// Helpers of the custom panels' tests: panel lines written with "|" for TAB,
// and a panel record read from such lines.
#pragma once

#include <string>

#include "shell/CustomPanelModel.h"

// The text with every "|" turned into a TAB (panel lines are TAB-separated).
inline std::string Tabs(std::string text) {
  for (char& c : text)
    if (c == '|') c = '\t';
  return text;
}

// A new panel record holding what the lines (with "|" for TAB) make.
inline FlexibuttonInfoPtr ReadPanel(const std::string& lines) {
  FlexibuttonInfoPtr info(NewFlexibuttonInfo());
  FlexibuttonGenerateElemsFromFlexiQuadLines(info.get(), Tabs(lines).c_str(), nullptr, nullptr);
  return info;
}
