// Helpers shared by the PDF services' tests.
#include "PdfTestSupport.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "pdf/UtilText.h"

namespace {

std::map<std::string, std::string>& English() {
  static std::map<std::string, std::string> texts;
  return texts;
}

std::string LookUp(const char* key) {
  auto it = English().find(key);
  return it == English().end() ? std::string(key) : it->second;
}

}  // namespace

void UseEnglishMessages() {
  if (English().empty()) {
    std::ifstream in(std::string(ZV_SOURCE_DIR) + "/resources/messages/en.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      const auto tab = line.find('\t');
      if (tab == std::string::npos) continue;
      std::string text;
      for (std::size_t i = tab + 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          const char e = line[++i];
          text.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
        } else {
          text.push_back(line[i]);
        }
      }
      English()[line.substr(0, tab)] = text;
    }
  }
  UtilSetMessageLookup(&LookUp);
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
