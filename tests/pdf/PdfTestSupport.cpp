// Helpers shared by the PDF services' tests.
#include "PdfTestSupport.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/messages/MessageTable.h"

void UseEnglishMessages() {
  static bool loaded = false;
  if (loaded) return;
  InitSystemMessageTable();
  std::ifstream in(std::string(ZV_SOURCE_DIR) + "/resources/messages/en.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    AddMessage(line.substr(0, tab).c_str(), line.substr(tab + 1).c_str(), gSystemMessageTable, 1);
  }
  loaded = true;
}

int RunCommand(const std::string& command, std::string* out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = pclose(pipe);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TestFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(ZV_BIN_DIR) / ".." / "test-output" / "pdf" / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.lexically_normal().string();
}
