// The message compiler: turns the readable message sources
// (resources/messages/<language>.txt) into the message resources that the
// plug-in reads from its bundle at start-up.
//
//   zv_message_compiler [--plain] OUTFOLDER CONTROLNUMBER LANG=NUMBER=SOURCE...
//
// writes OUTFOLDER/NUMBER.ldat for each language (the compressed form: "*",
// the plain size in 8 decimal digits, 3 unused bytes, then a zlib stream of
// the plain "key<TAB>text<LF>" lines; with --plain the lines themselves, for
// the installer, which reads plain resources only) and OUTFOLDER/CONTROLNUMBER.ldat, the
// control resource listing "LANG<TAB>NUMBER<LF>" per language in the order
// given (the first is the fallback language).
//
// A source holds one message per line, "key<TAB>text"; "#" starts a comment
// line; blank lines are skipped. The build fails, naming file and line, on a
// line without a tab, a malformed or over-long key, a key defined twice, a key
// that is a prefix of another (the tables cannot hold both), or an escape the
// reader does not know. Escapes stay in the text: the reader rewrites them.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Keys longer than this are cut by the reader; refuse them here instead.
constexpr size_t kMaxKeyLength = 49;
constexpr size_t kMaxPlainSize = 1000000;

struct Fault {
  std::string where;
  std::string what;
};

bool IsKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The key's parts, lower-cased, or none when the key is malformed: parts of
// letters, digits and "_" separated by single dots, no spaces.
bool KeyParts(const std::string& key, std::vector<std::string>& parts) {
  parts.clear();
  std::string part;
  for (char c : key) {
    if (c == '.') {
      if (part.empty()) return false;
      parts.push_back(part);
      part.clear();
    } else if (IsKeyChar(c)) {
      part += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    } else {
      return false;
    }
  }
  if (part.empty()) return false;
  parts.push_back(part);
  // A numeric part counts by its value, so "01" and "1" are the same part.
  for (auto& p : parts)
    if (p.find_first_not_of("0123456789") == std::string::npos) {
      size_t nonZero = p.find_first_not_of('0');
      p = nonZero == std::string::npos ? "0" : p.substr(nonZero);
    }
  return true;
}

// The escapes the reader knows, by the character after the backslash.
bool KnownEscape(const std::string& text, size_t i) {
  if (i + 1 >= text.size()) return false;
  char c = text[i + 1];
  return std::string("nstz\\[]&mw!f").find(c) != std::string::npos;
}

// Reads one source; appends its plain lines to plain and faults to faults.
void CompileSource(const std::string& path, std::string& plain, std::vector<Fault>& faults) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    faults.push_back({path, "cannot be read"});
    return;
  }
  std::map<std::string, int> keys;  // joined parts -> line
  std::set<std::string> prefixes;   // every proper prefix of a key
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string where = path + ":" + std::to_string(number);
    size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      faults.push_back({where, "no tab between key and text"});
      continue;
    }
    std::string key = line.substr(0, tab);
    std::string text = line.substr(tab + 1);
    std::vector<std::string> parts;
    if (!KeyParts(key, parts)) {
      faults.push_back({where, "malformed key \"" + key + "\""});
      continue;
    }
    if (key.size() > kMaxKeyLength) {
      faults.push_back({where, "key longer than 49 characters"});
      continue;
    }
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i) joined += '.';
      joined += parts[i];
      if (i + 1 < parts.size()) {
        if (keys.count(joined)) faults.push_back({where, "key runs through the defined key \"" + joined + "\""});
        prefixes.insert(joined);
      }
    }
    if (keys.count(joined)) {
      faults.push_back({where, "key defined twice (first on line " + std::to_string(keys[joined]) + ")"});
      continue;
    }
    if (prefixes.count(joined)) faults.push_back({where, "key is a prefix of a longer key"});
    keys[joined] = number;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\\') continue;
      if (!KnownEscape(text, i)) {
        faults.push_back({where, "unknown escape in text"});
        break;
      }
      ++i;  // the escaped character is not a backslash of its own
    }
    plain += key + "\t" + text + "\n";
  }
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// The compressed form of a plain resource.
bool Compress(const std::string& plain, std::string& out) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::vector<Bytef> stream(size);
  if (compress2(stream.data(), &size, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return false;
  char header[13];
  std::snprintf(header, sizeof header, "*%08zu\n  ", plain.size());
  out.assign(header, 12);
  out.append(reinterpret_cast<const char*>(stream.data()), size);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool plainOutput = argc > 1 && std::string(argv[1]) == "--plain";
  if (plainOutput) {
    --argc;
    ++argv;
  }
  if (argc < 4) {
    std::cerr << "usage: zv_message_compiler [--plain] OUTFOLDER CONTROLNUMBER LANG=NUMBER=SOURCE...\n";
    return 2;
  }
  std::string folder = argv[1];
  std::string control = argv[2];
  std::string controlText;
  std::vector<Fault> faults;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    size_t first = arg.find('='), second = arg.find('=', first + 1);
    if (first == std::string::npos || second == std::string::npos) {
      std::cerr << "zv_message_compiler: bad argument " << arg << "\n";
      return 2;
    }
    std::string lang = arg.substr(0, first), number = arg.substr(first + 1, second - first - 1);
    std::string plain;
    CompileSource(arg.substr(second + 1), plain, faults);
    if (plain.size() < 3 || plain.size() > kMaxPlainSize) {
      faults.push_back({arg.substr(second + 1), "size outside what the reader accepts"});
      continue;
    }
    std::string compressed;
    if (faults.empty() && plainOutput) {
      compressed = plain;
    } else if (faults.empty() && !Compress(plain, compressed)) {
      faults.push_back({arg.substr(second + 1), "cannot compress"});
    }
    if (faults.empty() && !WriteFile(folder + "/" + number + ".ldat", compressed)) {
      std::cerr << "zv_message_compiler: cannot write " << folder << "/" << number << ".ldat\n";
      return 1;
    }
    controlText += lang + "\t" + number + "\n";
  }
  for (const Fault& f : faults) std::cerr << f.where << ": " << f.what << "\n";
  if (!faults.empty()) return 1;
  if (!WriteFile(folder + "/" + control + ".ldat", controlText)) {
    std::cerr << "zv_message_compiler: cannot write the control resource\n";
    return 1;
  }
  return 0;
}
