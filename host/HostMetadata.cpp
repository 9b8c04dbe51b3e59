// XMP metadata of documents: the packet in the catalog's /Metadata stream,
// read and written whole, and simple properties read and set by namespace
// URI and property name.
//
// Properties are found in the two forms XMP writers use for simple values:
// an attribute prefix:name="value" of an rdf:Description, or an element
// <prefix:name>value</prefix:name>, where prefix is any prefix the packet
// binds to the namespace URI. A set property replaces the existing value in
// place, or is added in a new rdf:Description before </rdf:RDF>.
#include <string>

#include "HostDocument.h"

namespace zvhost {
namespace {

const char* const kEmptyPacket =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "</rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end=\"w\"?>";

std::string ReadPacket(_t_PDDoc* doc) {
  return GuardQpdf(ErrSysPDDoc, pdErrDamaged, [&]() -> std::string {
    QPDFObjectHandle metadata = doc->cos.qpdf->getRoot().getKey("/Metadata");
    if (!metadata.isStream()) return std::string();
    auto data = metadata.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  });
}

void WritePacket(_t_PDDoc* doc, const std::string& packet) {
  GuardQpdf(ErrSysPDDoc, pdErrDamaged, [&] {
    QPDF& q = *doc->cos.qpdf;
    QPDFObjectHandle root = q.getRoot();
    QPDFObjectHandle metadata = root.getKey("/Metadata");
    if (!metadata.isStream()) {
      metadata = q.makeIndirectObject(QPDFObjectHandle::newStream(&q, packet));
      root.replaceKey("/Metadata", metadata);
    }
    metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    // Metadata stays unencoded so that other tools can find it in the file.
    metadata.replaceStreamData(packet, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  });
  CosMarkDirty(&doc->cos);
}

std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string XmlUnescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const auto semi = text.find(';', i);
    // clang-format off
    if (semi == std::string::npos) {
      out += text.substr(i);
      break;
    }
    // clang-format on
    const std::string entity = text.substr(i + 1, semi - i - 1);
    if (entity == "amp") out += '&';
    else if (entity == "lt") out += '<';
    else if (entity == "gt") out += '>';
    else if (entity == "quot") out += '"';
    else if (entity == "apos") out += '\'';
    else out += "&" + entity + ";";
    i = semi;
  }
  return out;
}

// The prefix the packet binds to the namespace URI, or empty.
std::string PrefixFor(const std::string& packet, const std::string& uri) {
  const std::string needle = "=\"" + uri + "\"";
  for (std::size_t at = packet.find(needle); at != std::string::npos; at = packet.find(needle, at + 1)) {
    const auto xmlns = packet.rfind("xmlns:", at);
    if (xmlns == std::string::npos) continue;
    const std::string prefix = packet.substr(xmlns + 6, at - xmlns - 6);
    if (!prefix.empty() && prefix.find_first_of(" \t\r\n<>\"") == std::string::npos) return prefix;
  }
  return std::string();
}

// Where the value of prefix:name sits in the packet: [begin, end) of the raw text.
bool FindValue(const std::string& packet, const std::string& qname, std::size_t* begin, std::size_t* end) {
  const std::string open = "<" + qname + ">";
  auto at = packet.find(open);
  if (at != std::string::npos) {
    const auto close = packet.find("</" + qname + ">", at);
    if (close == std::string::npos) return false;
    *begin = at + open.size();
    *end = close;
    return true;
  }
  const std::string attr = qname + "=\"";
  for (at = packet.find(attr); at != std::string::npos; at = packet.find(attr, at + 1)) {
    const char before = at > 0 ? packet[at - 1] : ' ';
    if (before != ' ' && before != '\t' && before != '\n' && before != '\r') continue;
    const auto close = packet.find('"', at + attr.size());
    if (close == std::string::npos) return false;
    *begin = at + attr.size();
    *end = close;
    return true;
  }
  return false;
}

}  // namespace

ASText PDDocGetXAPMetadata(PDDoc pdDoc) {
  const std::string packet = ReadPacket(CheckDoc(pdDoc));
  return packet.empty() ? nullptr : NewTextUtf8(packet);
}

void PDDocSetXAPMetadata(PDDoc pdDoc, ASText metadata) {
  if (metadata == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  WritePacket(CheckDoc(pdDoc), TextUtf8(metadata));
}

ASText PDDocGetXAPMetadataProperty(PDDoc pdDoc, ASText namespaceURI, ASText path) {
  if (namespaceURI == nullptr || path == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  const std::string packet = ReadPacket(CheckDoc(pdDoc));
  const std::string prefix = PrefixFor(packet, TextUtf8(namespaceURI));
  if (prefix.empty()) return nullptr;
  std::size_t begin = 0, end = 0;
  if (!FindValue(packet, prefix + ":" + TextUtf8(path), &begin, &end)) return nullptr;
  return NewTextUtf8(XmlUnescape(packet.substr(begin, end - begin)));
}

void PDDocSetXAPMetadataProperty(PDDoc pdDoc, ASText namespaceURI, ASText namespacePrefix, ASText path,
                                 ASText newValue) {
  if (namespaceURI == nullptr || namespacePrefix == nullptr || path == nullptr || newValue == nullptr)
    RaiseHost(ErrSysNone, genErrBadParm);
  _t_PDDoc* doc = CheckDoc(pdDoc);
  std::string packet = ReadPacket(doc);
  if (packet.find("</rdf:RDF>") == std::string::npos) packet = kEmptyPacket;
  const std::string uri = TextUtf8(namespaceURI);
  const std::string name = TextUtf8(path);
  const std::string value = XmlEscape(TextUtf8(newValue));
  std::string prefix = PrefixFor(packet, uri);
  std::size_t begin = 0, end = 0;
  if (!prefix.empty() && FindValue(packet, prefix + ":" + name, &begin, &end)) {
    packet.replace(begin, end - begin, value);
  } else {
    if (prefix.empty()) prefix = TextUtf8(namespacePrefix);
    const std::string description = "<rdf:Description rdf:about=\"\" xmlns:" + prefix + "=\"" + XmlEscape(uri) +
                                    "\">\n<" + prefix + ":" + name + ">" + value + "</" + prefix + ":" + name +
                                    ">\n</rdf:Description>\n";
    packet.insert(packet.find("</rdf:RDF>"), description);
  }
  WritePacket(doc, packet);
}

}  // namespace zvhost
