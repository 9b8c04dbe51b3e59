// Writer of the cabinet XML form and the digest built on it.
//
// One writer core feeds every destination (a text, a file descriptor, a
// memory buffer) piece by piece; pieces for a descriptor or an open file are
// gathered into blocks, so a form costs a few system calls, not one a piece. Numbers are formatted with std::to_chars,
// which never looks at the process locale, so the form is the same for every
// user and no locale is switched while writing.
#include "core/xml/ZvCabXML.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>
#include <unistd.h>

#include "core/files/ZvFilePrompts.h"
#include "core/files/ZvFiles.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvUuid.h"
#include "core/text/Utf8.h"
#include "core/xml/XMLEntities.h"
#include "host/api/HostCalls.h"
#include "host/files/SafeFiles.h"

namespace {

// Where the pieces of the form go; every destination present gets each piece.
struct SZvCabXMLExportDesc {
  std::string* text = nullptr;
  SSafeFileBuffer* fd = nullptr;  // a descriptor, written in blocks
  SZvOpenFile* file = nullptr;
  char* buffer = nullptr;  // memory buffer: holds a terminated prefix of whole pieces
  std::size_t room = 0;
  std::size_t position = 0;
  bool bufferFull = false;
  std::size_t count = 0;  // bytes of the whole form so far
  int indent = 0;
  bool error = false;
  // When measuring: the names the form's reading makes (every part of a
  // written key and every atom value).
  SZvCabFormMeasure* measure = nullptr;
  bool countNames = true;
  std::unordered_set<std::string> names;
};

void WriteRaw(SZvCabXMLExportDesc& desc, const char* piece, std::size_t length) {
  desc.count += length;
  if (desc.text) desc.text->append(piece, length);
  // Through the safe writer's calls, so that a full disk is met (and tested)
  // the same way for every file written; a failure is kept by the buffer.
  if (desc.fd && SafeFileBufferWrite(desc.fd, piece, length) != 0) desc.error = true;
  if (desc.file && !desc.error && ZvFileWriteBytes(desc.file, piece, length) != length) desc.error = true;
  if (desc.buffer && !desc.bufferFull) {
    if (length < desc.room) {
      std::memcpy(desc.buffer + desc.position, piece, length);
      desc.position += length;
      desc.room -= length;
      desc.buffer[desc.position] = 0;
    } else {
      desc.bufferFull = true;
    }
  }
}

void WriteRaw(SZvCabXMLExportDesc& desc, const char* piece) { WriteRaw(desc, piece, std::strlen(piece)); }

void WriteEscString(SZvCabXMLExportDesc& desc, const char* text) {
  if (text == nullptr) return;
  const std::size_t length = std::strlen(text);
  if (!MakeEntitiesNeeded(text, length)) {
    WriteRaw(desc, text, length);
    return;
  }
  std::string escaped;
  escaped.reserve(MakeEntitiesSizeNeeded(text, length));
  MakeEntitiesAppend(text, length, escaped);
  WriteRaw(desc, escaped.data(), escaped.size());
}

void WriteIndent(SZvCabXMLExportDesc& desc) {
  if (desc.indent > 0 && !desc.text && !desc.fd && !desc.file && !desc.buffer) {
    desc.count += static_cast<std::size_t>(desc.indent);  // only measured: no blanks to make
  } else if (desc.indent > 0) {
    const std::string blanks(static_cast<std::size_t>(desc.indent), ' ');
    WriteRaw(desc, blanks.data(), blanks.size());
  }
}

template <typename T>
void WriteNumber(SZvCabXMLExportDesc& desc, T value) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  WriteRaw(desc, digits, static_cast<std::size_t>(result.ptr - digits));
}

// "%.7f" for small non-zero values, "%.4f" otherwise; always with a period.
void WriteDouble(SZvCabXMLExportDesc& desc, double value) {
  const int precision = value != 0 && std::fabs(value) < 0.01 ? 7 : 4;
  char digits[400];  // %.4f of the largest double has 309 digits before the point
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
  WriteRaw(desc, digits, static_cast<std::size_t>(result.ptr - digits));
}

// Opening and closing texts of each written value type.
struct ElementForm {
  EZvCabValueType type;
  const char* opening;
  const char* closing;
};
constexpr ElementForm kElementForms[] = {
    {zvCabTypeBool, "<B N='", "</B>"},        {zvCabTypeInt, "<I N='", "</I>"},
    {zvCabTypeUns, "<U N='", "</U>"},         {zvCabTypeInt64, "<I64 N='", "</I64>"},
    {zvCabTypeUns64, "<U64 N='", "</U64>"},   {zvCabTypeDouble, "<F N='", "</F>"},
    {zvCabTypeAtom, "<A N='", "</A>"},        {zvCabTypeString, "<S N='", "</S>"},
    {zvCabTypeBinary, "<BIN N='", "</BIN>"},  {zvCabTypeNull, "<NULL N='", "</NULL>"},
    {zvCabTypeCab, "<DICT N='", "</DICT>\n"},
};

void WriteHex(SZvCabXMLExportDesc& desc, const void* data, ASUns64 length) {
  static const char kHex[] = "0123456789abcdef";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string hex;
  hex.reserve(static_cast<std::size_t>(length) * 2);
  for (ASUns64 i = 0; bytes && i < length; ++i) {
    hex.push_back(kHex[bytes[i] >> 4]);
    hex.push_back(kHex[bytes[i] & 0xF]);
  }
  WriteRaw(desc, hex.data(), hex.size());
}

void WriteValue(SZvCabXMLExportDesc& desc, SZvCabEntry* entry) {
  switch (entry->valueType) {
    case zvCabTypeBool: WriteRaw(desc, entry->value.boolValue ? "1" : "0"); break;
    case zvCabTypeInt: WriteNumber(desc, entry->value.intValue); break;
    case zvCabTypeUns: WriteNumber(desc, entry->value.unsValue); break;
    case zvCabTypeInt64: WriteNumber(desc, entry->value.int64Value); break;
    case zvCabTypeUns64: WriteNumber(desc, entry->value.uns64Value); break;
    case zvCabTypeDouble: WriteDouble(desc, entry->value.doubleValue); break;
    case zvCabTypeAtom:
      if (entry->value.atomValue != ASAtomNull) WriteEscString(desc, ASAtomGetString(entry->value.atomValue));
      break;
    case zvCabTypeString: WriteEscString(desc, entry->value.string); break;
    case zvCabTypeBinary: WriteHex(desc, entry->value.bytes, entry->length); break;
    default: break;  // a sub-cabinet's items are written by WriteItemList
  }
}

// The names a key makes when it is read: each part of its path.
void MeasureKey(SZvCabXMLExportDesc& desc, const char* key) {
  for (const char* part = key;;) {
    const char* colon = std::strchr(part, ':');
    if (colon == nullptr) {
      desc.names.insert(part);
      return;
    }
    desc.names.insert(std::string(part, static_cast<std::size_t>(colon - part)));
    part = colon + 1;
  }
}

// The element of an entry, and of a sub-cabinet its item list with every
// level below. One item list open at each level lies on a stack, so a
// cabinet nested any number of levels deep is written by one loop, never by
// as many nested calls as it has levels. An entry is written at indentation
// w as: w blanks, its element, a line feed; a sub-cabinet's element holds its
// item list at w + 2, then w blanks before "</DICT>".
void WriteItemList(SZvCabXMLExportDesc& desc, SZvCab* cab) {
  struct OpenList {
    SZvCabEntry* next;  // the entry to write next
    int depth;          // the cabinets the reading nests this list's entries in
  };
  std::vector<OpenList> open;
  auto openList = [&](SZvCab* list, int depth) {
    WriteIndent(desc);
    WriteRaw(desc, "<ITEMS>\n");
    open.push_back({list ? list->first : nullptr, depth});
  };
  openList(cab, 0);
  while (!open.empty()) {
    SZvCabEntry* entry = open.back().next;
    if (entry == nullptr) {
      WriteIndent(desc);
      WriteRaw(desc, "</ITEMS>");
      open.pop_back();
      if (open.empty()) break;
      // The end of a sub-cabinet's element.
      desc.indent -= 2;
      WriteIndent(desc);
      WriteRaw(desc, "</DICT>\n\n");
      continue;
    }
    open.back().next = entry->next;
    const char* key = ASAtomGetString(entry->key);
    if (key == nullptr) key = "";
    if (key[0] == '.') continue;  // working values are never written
    WriteIndent(desc);
    const ElementForm* form = nullptr;
    for (const ElementForm& candidate : kElementForms)
      if (candidate.type == entry->valueType) form = &candidate;
    // Host text objects, named pointers and private cabinets have no written
    // form: only their indentation and line feed are written.
    const bool isPrivate = entry->valueType == zvCabTypeCab && ZvCabGetBool(entry->value.cab, "VELMNoExport", 0);
    if (form == nullptr || isPrivate) {
      WriteRaw(desc, "\n");
      continue;
    }
    const bool dict = entry->valueType == zvCabTypeCab;
    // A key path's parts nest cabinets when the form is read, as a DICT does.
    const int depth = open.back().depth + static_cast<int>(ZvCabKeyPathLevels(key)) + (dict ? 1 : 0);
    if (desc.measure && desc.countNames) {
      MeasureKey(desc, key);
      if (entry->valueType == zvCabTypeAtom) {
        const char* atom = entry->value.atomValue != ASAtomNull ? ASAtomGetString(entry->value.atomValue) : nullptr;
        desc.names.insert(atom ? atom : "");
      }
    }
    if (desc.measure) desc.measure->nesting = std::max(desc.measure->nesting, depth);
    WriteRaw(desc, form->opening);
    WriteEscString(desc, key);
    WriteRaw(desc, "'>");
    if (dict) {
      desc.indent += 2;
      openList(entry->value.cab, depth);
      continue;
    }
    WriteValue(desc, entry);
    WriteRaw(desc, form->closing);
    WriteRaw(desc, "\n");
  }
}

void WriteMasterCab(SZvCabXMLExportDesc& desc, SZvCab* cab) {
  WriteRaw(desc, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n");
  WriteRaw(desc, "<RIZOVUREZ xmlns=\"");
  WriteRaw(desc, kZvCabXMLNamespace);
  WriteRaw(desc, "\">\n");
  desc.indent = 0;
  WriteItemList(desc, cab);
  WriteRaw(desc, "\n</RIZOVUREZ>\n");
}

}  // namespace

std::string ZvCabToXMLString(SZvCab* cab) { return ZvCabToXMLString(cab, nullptr); }

std::string ZvCabToXMLString(SZvCab* cab, SZvCabFormMeasure* measure) {
  std::string text;
  SZvCabXMLExportDesc desc;
  desc.text = &text;
  if (measure) *measure = SZvCabFormMeasure{};
  desc.measure = measure;
  WriteMasterCab(desc, cab);
  if (measure) {
    measure->bytes = desc.count;
    measure->names = desc.names.size();
  }
  return text;
}

SZvCabFormMeasure ZvCabFormMeasureWriteBack(SZvCab* cab) {
  SZvCabFormMeasure measure;
  SZvCabXMLExportDesc desc;
  desc.measure = &measure;
  desc.countNames = false;
  WriteMasterCab(desc, cab);
  measure.bytes = desc.count;
  return measure;
}

void WriteZvCabToXMLBuffer(char* buffer, std::size_t size, SZvCab* cab, std::size_t* count) {
  SZvCabXMLExportDesc desc;
  if (buffer && size > 0) {
    desc.buffer = buffer;
    desc.room = size;
    buffer[0] = 0;
  }
  WriteMasterCab(desc, cab);
  if (count) *count = desc.count;
}

std::size_t ZvCabToXMLBufferBytesNeeded(SZvCab* cab) {
  std::size_t count = 0;
  WriteZvCabToXMLBuffer(nullptr, 0, cab, &count);
  return count;
}

bool WriteZvCabToXMLFd(int fd, SZvCab* cab) {
  if (fd < 0) return false;
  SSafeFileBuffer output;
  output.fd = fd;
  SZvCabXMLExportDesc desc;
  desc.fd = &output;
  WriteMasterCab(desc, cab);
  if (const int error = SafeFileBufferFlush(&output); error != 0) {
    errno = error > 0 ? error : EIO;
    return false;
  }
  return true;
}

bool WriteZvCabToXMLZvFile(SZvOpenFile* file, SZvCab* cab) {
  if (file == nullptr) return false;
  SZvCabXMLExportDesc desc;
  desc.file = file;
  WriteMasterCab(desc, cab);
  return !desc.error;
}

bool WriteZvCabToXMLPZvFileName(SZvCab* cab, const SZvFileName* fileName, EZvfopenFunction how, bool report,
                                const char* openFailedKey) {
  if (fileName == nullptr) return false;
  char reason[1024] = "";
  SZvOpenFile* file = OpenZvFileToWrite(fileName, reason, sizeof reason, how);
  if (file == nullptr) {
    if (report && openFailedKey) ErrMessageUTF8(FormatSystemMessage(openFailedKey, {reason}).c_str());
    else if (report) ErrMessageUTF8((std::string("Failed to open for writing XML file: ") + reason).c_str());
    return false;
  }
  // Every write goes to the safe writer's temporary file; the file at the
  // name is replaced only when all of them, the sync and the close succeeded.
  WriteZvCabToXMLZvFile(file, cab);
  std::string why;
  const bool ok = CloseAndDestroyZvFile(file, &why) == 1;
  if (!ok && report)
    ErrMessageUTF8((std::string(GetSystemMessage("cmd.list.2.a.3")) + "\n" +
                    FormatSystemMessage("common.err.notwritten", {fileName->path, why}))
                       .c_str());
  return ok;
}

bool WriteZvCabToXMLPrompt(SZvCab* cab, const char* title, const char* defaultName, EZvfopenFunction how,
                           const char* openFailedKey) {
  std::string proposal = defaultName ? std::string(defaultName) + ".xml" : std::string();
  ZvFileNamePtr fileName(PromptForZvFileName(0, &proposal, title, nullptr, "xml", 0));
  if (!fileName) return false;
  return WriteZvCabToXMLPZvFileName(cab, fileName.get(), how, true, openFailedKey);
}

void ZvMD5HashGetHexDigest(ZvMD5State* state, char text[33]) {
  unsigned char digest[16];
  ZvMD5Final(state, digest);
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned i = 0; i < 16; ++i) {
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 0xF];
  }
  text[32] = 0;
}

void ZvCabGetHexDigest(SZvCab* cab, char text[33]) {
  const std::string form = ZvCabToXMLString(cab);
  std::unique_ptr<ZvMD5State, ZvMD5StateDeleter> state(NewZvMD5State());
  // The terminator is part of what is digested, as it always was.
  ZvMD5Update(state.get(), form.c_str(), form.size() + 1);
  ZvMD5HashGetHexDigest(state.get(), text);
}

bool ZvCabIdentical(SZvCab* a, SZvCab* b) {
  if (a == nullptr || b == nullptr) return a == b;
  char digestA[33];
  char digestB[33];
  ZvCabGetHexDigest(a, digestA);
  ZvCabGetHexDigest(b, digestB);
  return std::strcmp(digestA, digestB) == 0;
}
