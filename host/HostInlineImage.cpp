// The inline-image reader of page content (PDReadInlineImage): given the
// bytes that follow a BI operator, it reads the image's dictionary, the ID
// operator, the image data and the closing EI, builds a Cos stream for the
// image and answers how many bytes the image took.
//
// Unfiltered images of a known colour space have a data length the
// dictionary fixes; for the others the data ends at the first EI that
// stands as a word of its own after white space.
#include <cstring>
#include <string>

#include "HostDocument.h"

namespace zvhost {
namespace {

bool IsWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) { return std::strchr("()<>[]{}/%", c) != nullptr && c != '\0'; }

// The offset of the ID operator in the dictionary part, or npos. Strings,
// names and comments are skipped so that "ID" inside them does not count.
std::size_t FindId(const std::string& b) {
  std::size_t i = 0;
  while (i < b.size()) {
    const char c = b[i];
    if (IsWhite(c)) {
      ++i;
    } else if (c == '%') {
      while (i < b.size() && b[i] != '\n' && b[i] != '\r') ++i;
    } else if (c == '(') {
      int depth = 0;
      for (; i < b.size(); ++i) {
        if (b[i] == '\\') ++i;
        else if (b[i] == '(') ++depth;
        else if (b[i] == ')' && --depth == 0) break;
      }
      ++i;
    } else if (c == '<' && i + 1 < b.size() && b[i + 1] != '<') {
      while (i < b.size() && b[i] != '>') ++i;
      ++i;
    } else if (IsDelimiter(c)) {
      ++i;
      if (c == '/')
        while (i < b.size() && !IsWhite(b[i]) && !IsDelimiter(b[i])) ++i;
    } else {
      const std::size_t start = i;
      while (i < b.size() && !IsWhite(b[i]) && !IsDelimiter(b[i])) ++i;
      if (b.compare(start, i - start, "ID") == 0) return start;
    }
  }
  return std::string::npos;
}

QPDFObjectHandle Key(QPDFObjectHandle dict, const char* shortKey, const char* longKey) {
  QPDFObjectHandle v = DictValue(dict, shortKey);
  return v.isNull() ? DictValue(dict, longKey) : v;
}

// The exact data length an unfiltered image of a known colour space has, or -1.
long long KnownLength(QPDFObjectHandle dict) {
  if (!Key(dict, "/F", "/Filter").isNull()) return -1;
  QPDFObjectHandle w = Key(dict, "/W", "/Width"), h = Key(dict, "/H", "/Height");
  if (!w.isInteger() || !h.isInteger() || w.getIntValue() <= 0 || h.getIntValue() <= 0) return -1;
  long long bpc = 1, components = 1;
  QPDFObjectHandle mask = Key(dict, "/IM", "/ImageMask");
  if (!(mask.isBool() && mask.getBoolValue())) {
    QPDFObjectHandle b = Key(dict, "/BPC", "/BitsPerComponent");
    if (!b.isInteger()) return -1;
    bpc = b.getIntValue();
    QPDFObjectHandle cs = Key(dict, "/CS", "/ColorSpace");
    const std::string name = cs.isName() ? cs.getName() : "";
    if (name == "/G" || name == "/DeviceGray" || name == "/I" || name == "/Indexed") components = 1;
    else if (name == "/RGB" || name == "/DeviceRGB") components = 3;
    else if (name == "/CMYK" || name == "/DeviceCMYK") components = 4;
    else return -1;  // a named or array colour space: find EI instead
  }
  if (bpc <= 0 || bpc > 16 || w.getIntValue() > 1000000 || h.getIntValue() > 1000000) return -1;
  return h.getIntValue() * ((w.getIntValue() * bpc * components + 7) / 8);
}

// The offset just after "EI" when it follows at pos after white space, or npos.
std::size_t EiAt(const std::string& b, std::size_t pos) {
  while (pos < b.size() && IsWhite(b[pos])) ++pos;
  if (b.compare(pos, 2, "EI") != 0) return std::string::npos;
  if (pos + 2 < b.size() && !IsWhite(b[pos + 2]) && !IsDelimiter(b[pos + 2])) return std::string::npos;
  return pos + 2;
}

}  // namespace

ASInt32 PDReadInlineImage(ASStm stm, CosDoc cosDoc, CosObj /*resources*/, PDInlineImageProc proc, void* clientData,
                          CosObj* image) {
  _t_CosDoc* doc = CheckCosDoc(cosDoc);
  if (stm == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  const std::string b = ReadStream(stm, -1, kCosStreamToEnd);
  const std::size_t id = FindId(b);
  if (id == std::string::npos) RaiseHost(ErrSysPage, pageContentErrInlineImageUnterminated);
  QPDFObjectHandle dict = GuardQpdf(ErrSysPage, pageContentErrInlineImageSyntax, [&] {
    QPDFObjectHandle d = QPDFObjectHandle::parse("<<" + b.substr(0, id) + ">>", "inline image");
    if (!d.isDictionary()) RaiseHost(ErrSysPage, pageContentErrInlineImageSyntax);
    return d;
  });
  const std::size_t dataStart = id + 3;  // "ID" and one white-space byte
  if (dataStart > b.size()) RaiseHost(ErrSysPage, pageContentErrInlineImageUnterminated);
  std::size_t dataEnd = std::string::npos, end = std::string::npos;
  const long long known = KnownLength(dict);
  if (known >= 0 && dataStart + static_cast<std::size_t>(known) <= b.size()) {
    end = EiAt(b, dataStart + static_cast<std::size_t>(known));
    if (end != std::string::npos) dataEnd = dataStart + static_cast<std::size_t>(known);
  }
  // Candidates are the occurrences of "EI" (one pass over the data): the
  // first with white space before it and a word boundary after it ends the image.
  std::size_t lastReport = dataStart;
  for (std::size_t at = dataEnd == std::string::npos ? b.find("EI", dataStart) : std::string::npos;
       at != std::string::npos; at = b.find("EI", at + 1)) {
    if (proc && at - lastReport >= 65536) {
      lastReport = at;
      if (!proc(clientData)) RaiseHost(ErrSysPDDoc, pdErrCancelled);
    }
    if (!IsWhite(b[at - 1])) continue;
    if (at + 2 < b.size() && !IsWhite(b[at + 2]) && !IsDelimiter(b[at + 2])) continue;
    dataEnd = at;
    while (dataEnd > dataStart && IsWhite(b[dataEnd - 1])) --dataEnd;
    end = at + 2;
    break;
  }
  if (dataEnd == std::string::npos) RaiseHost(ErrSysPage, pageContentErrInlineImageUnterminated);
  if (image != nullptr) {
    *image = GuardQpdf(ErrSysPage, pageContentErrInlineImageSyntax, [&] {
      QPDFObjectHandle stream = QPDFObjectHandle::newStream(doc->qpdf.get(), b.substr(dataStart, dataEnd - dataStart));
      for (auto& key : dict.getKeys()) stream.getDict().replaceKey(key, dict.getKey(key));
      return CosWrap(doc, stream, false);
    });
  }
  return static_cast<ASInt32>(end);
}

}  // namespace zvhost
