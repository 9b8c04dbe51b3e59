// PDF/X handling: see PdfX.h.
#include "pdf/pdfx/PdfX.h"

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/glue/Holders.h"
#include "core/glue/TextGlue.h"
#include "host/api/HostException.h"
#include "pdf/CosCopy.h"
#include "pdf/PdfAtoms.h"
#include "pdf/UtilText.h"
#include "pdf/docutil/DocUtilities.h"

namespace {

using TextPtr = std::unique_ptr<std::remove_pointer_t<ASText>, ASTextDeleter>;

// Classifies documents by their PDF/X identification, judges whether a source can be imposed into
// a target, and carries the identification over. Validation builds on the classification, the
// Trapped value and the output intents of both documents, and changes neither. The document
// setting then copies XMP properties, Info entries and output intents to the target, mirrors Info
// into XMP, and ends by renaming old prefixes in the target's packet. The prefix rewrite itself
// works on a plain string, tag by tag, and depends on old and new names having equal length.
ASAtom Atom(const char* name) { return ASAtomFromString(name); }
bool IsDict(CosObj o) { return CosObjGetType(o) == CosDict; }

CosObj InfoOf(PDDoc doc) { return CosDocGetInfoDict(PDDocGetCosDoc(doc)); }

// An XMP property as a host text (empty when missing or unreadable).
TextPtr XmpProperty(PDDoc doc, const char* namespaceURI, const char* property) {
  TextPtr ns(ASTextNewFromUTF8(namespaceURI)), path(ASTextNewFromUTF8(property));
  return TextPtr(ZvGluePDDocGetXAPMetadataProperty(doc, ns.get(), path.get()));
}

bool XmpPropertyIs(PDDoc doc, ASText value, const char* text) {
  TextPtr t(ASTextNewFromUTF8(text));
  return ASTextCmp(value, t.get()) == 0;
}

struct ClassName {
  const char* text;
  EPDFXClassification cls;
};

}  // namespace

// Info is asked first, and a string GTS_PDFXVersion there settles the answer: an unlisted text
// gives kPDFXUnknown without a look at XMP. XMP is read only when Info has no such string, and an
// unlisted value there gives kPDFXNone, not unknown.
EPDFXClassification GetFilePDFXClassification(PDDoc doc) {
  CosObj info = InfoOf(doc);
  if (IsDict(info)) {
    CosObj version = CosDictGet(info, Atom("GTS_PDFXVersion"));
    if (CosObjGetType(version) == CosString) {
      static const ClassName kInfoNames[] = {{"PDF/X-3:2002", kPDFX32002},   {"PDF/X-3:2003", kPDFX32003},
                                             {"PDF/X-1a:2003", kPDFX1a2003}, {"PDF/X-4", kPDFX4},
                                             {"PDF/X-4p", kPDFX4p},          {"PDF/X-5g", kPDFX5g},
                                             {"PDF/X-5n", kPDFX5n},          {"PDF/X-5pg", kPDFX5pg}};
      for (const ClassName& c : kInfoNames)
        if (CosObjIsStringEqualTo(version, c.text)) return c.cls;
      // The version text alone is not enough for this class; the conformance entry must also name
      // PDF/X-1a:2001, otherwise the result is unknown.
      if (CosObjIsStringEqualTo(version, "PDF/X-1:2001") &&
          CosObjIsStringEqualTo(CosDictGet(info, Atom("GTS_PDFXConformance")), "PDF/X-1a:2001"))
        return kPDFX1a2001;
      return kPDFXUnknown;
    }
  }
  if (UtilHostMajorVersion() >= 6) {
    TextPtr value = XmpProperty(doc, kPDFXIdNamespace, "GTS_PDFXVersion");
    static const ClassName kXmpNames[] = {{"PDF/X-4", kPDFX4},
                                          {"PDF/X-4p", kPDFX4p},
                                          {"PDF/X-5g", kPDFX5g},
                                          {"PDF/X-5n", kPDFX5n},
                                          {"PDF/X-5pg", kPDFX5pg}};
    if (value)
      for (const ClassName& c : kXmpNames)
        if (XmpPropertyIs(doc, value.get(), c.text)) return c.cls;
  }
  return kPDFXNone;
}

// Classes from 16 up match only themselves: 1 with 2 and 4 with 8 are compatible, while 2 with 4
// or 16 with 32 are not.
bool PDFXVersionCompatible(ASInt32 a, ASInt32 b) {
  if (a == b) return true;
  auto in = [](ASInt32 v, ASInt32 x, ASInt32 y) { return v == x || v == y; };
  return (in(a, 1, 2) && in(b, 1, 2)) || (in(a, 4, 8) && in(b, 4, 8));
}

// The mere presence of one of the four keys counts as use, even if its value is empty. Only the
// page's own dictionary is asked, so inherited resources do not count, and a document without
// pages answers true.
bool EmptyFileCandidateForPDFX(PDDoc doc) {
  InitGlobalAtomTable();
  for (ASInt32 i = 0, n = PDDocGetNumPages(doc); i < n; ++i) {
    const PDPagePtr page(PDDocAcquirePage(doc, i));
    CosObj dict = PDPageGetCosObj(page.get());
    const bool used = CosDictKnown(dict, atom.Contents) || CosDictKnown(dict, atom.Resources) ||
                      CosDictKnown(dict, atom.Annots) || CosDictKnown(dict, atom.AA);
    if (used) return false;
  }
  return true;
}

ASAtom PDDocTrappedValue(PDDoc doc) {
  CosObj info = InfoOf(doc);
  // A null object stands in for the entry when there is no Info dictionary, so that case and a
  // value that is not a name both end as "Unknown".
  CosObj trapped = IsDict(info) ? CosDictGet(info, Atom("Trapped")) : CosNewNull();
  return CosObjGetType(trapped) == CosName ? CosNameValue(trapped) : Atom("Unknown");
}

// Entries that are not dictionaries, have another subtype or lack a string identifier are passed
// over, so a later entry in the array can still be the answer.
CosObj PDDocOutputIntent(PDDoc doc) {
  CosObj intents = CosDictGet(CosDocGetRoot(PDDocGetCosDoc(doc)), Atom("OutputIntents"));
  if (CosObjGetType(intents) != CosArray) return CosNewNull();
  for (ASTArraySize i = 0, n = CosArrayLength(intents); i < n; ++i) {
    CosObj intent = CosArrayGet(intents, i);
    if (!IsDict(intent)) continue;
    CosObj s = CosDictGet(intent, Atom("S"));
    if (CosObjGetType(s) == CosName && CosNameValue(s) == Atom("GTS_PDFX") &&
        CosObjGetType(CosDictGet(intent, Atom("OutputConditionIdentifier"))) == CosString)
      return intent;
  }
  return CosNewNull();
}

// Compares by the strongest description available: the identifier with its registry, then the
// embedded profile, then the referenced profile's name and checksum. Two missing intents are
// equal, while one missing intent differs from one that is present.
bool OutputIntentsEqual(CosObj a, CosObj b) {
  if (!IsDict(a) && !IsDict(b)) return true;
  if (!IsDict(a) || !IsDict(b)) return false;
  const ASAtom id = Atom("OutputConditionIdentifier");
  if (CosObjGetType(CosDictGet(a, id)) == CosString) {
    return CosObjContentsEqual(CosDictGet(a, id), CosDictGet(b, id)) &&
           CosObjContentsEqual(CosDictGet(a, Atom("RegistryName")), CosDictGet(b, Atom("RegistryName")));
  }
  // Here a has no string identifier, so a b that has one cannot describe the same condition by the
  // same means.
  if (CosObjGetType(CosDictGet(b, id)) == CosString) return false;
  const ASAtom profile = Atom("DestOutputProfile");
  if (CosDictKnown(a, profile)) return CosObjContentsEqual(CosDictGet(a, profile), CosDictGet(b, profile));
  CosObj refA = CosDictGet(a, Atom("DestOutputProfileRef")), refB = CosDictGet(b, Atom("DestOutputProfileRef"));
  // With neither an identifier nor a profile in a, both sides need a reference dictionary;
  // otherwise nothing shows that they agree.
  if (!IsDict(refA) || !IsDict(refB)) return false;
  return CosObjContentsEqual(CosDictGet(refA, Atom("ProfileName")), CosDictGet(refB, Atom("ProfileName"))) &&
         CosObjContentsEqual(CosDictGet(refA, Atom("CheckSum")), CosDictGet(refB, Atom("CheckSum")));
}

// Some results end the check at once, while others are bits that add up. For example, source class
// 16 with target class 32 returns 16 (incompatible), but two documents of class 16 with
// conflicting trapping and different output intents return 64 + 32 = 96.
ASInt32 PDFXImpositionValidation(PDDoc source, PDDoc target) {
  const ASInt32 a = GetFilePDFXClassification(source);
  const ASInt32 b = GetFilePDFXClassification(target);
  if (a == 0 && b == 0) return kPDFXValNeither;
  ASInt32 r = a == kPDFXUnknown ? kPDFXValUnknownVersion : 0;
  if (!PDFXVersionCompatible(a, b)) {
    if (a != 0 && b != 0) return kPDFXValIncompatible;
    if (b != 0) return kPDFXValTargetOnly;
    // Only the source makes a claim here. A target whose pages are all empty can still take it
    // over, so just the unknown-version bit, if set, is returned.
    return EmptyFileCandidateForPDFX(target) ? r : kPDFXValSourceOnly;
  }
  const ASAtom trappedTarget = PDDocTrappedValue(target);
  // A target that says nothing about trapping does not conflict: source True with target False
  // sets the bit, source True with target Unknown does not.
  if (PDDocTrappedValue(source) != trappedTarget && trappedTarget != Atom("Unknown")) r |= kPDFXValTrapped;
  CosObj intentA = PDDocOutputIntent(source), intentB = PDDocOutputIntent(target);
  // A missing intent on either side is no conflict, so both must exist before they are compared.
  if (IsDict(intentA) && IsDict(intentB) && !OutputIntentsEqual(intentA, intentB)) r |= kPDFXValOutputIntents;
  return r;
}

void CloneInfoSetting(CosObj sourceInfo, CosObj targetInfo, ASAtom key, bool overwrite) {
  if (!IsDict(sourceInfo) || !IsDict(targetInfo) || !CosDictKnown(sourceInfo, key)) return;
  if (!overwrite && CosDictKnown(targetInfo, key)) return;
  // Cos objects belong to one document, so the value is cloned into the target's document instead
  // of being put there directly.
  CosDictPut(targetInfo, key, CloneObject(CosObjGetDoc(targetInfo), CosDictGet(sourceInfo, key)));
}

// Needs host version 6 or later and does nothing before that. An entry that is neither a string
// nor a name, which includes a missing one, is skipped and leaves the XMP property as it was.
void CloneInfoToMetadata(PDDoc target) {
  if (UtilHostMajorVersion() < 6) return;
  CosObj info = InfoOf(target);
  if (!IsDict(info)) return;
  struct Mirror {
    const char* key;
    const char* ns;
    const char* prefix;
    const char* property;
  } mirrors[] = {{"Creator", kXmpBasicNamespace, "xmp", "CreatorTool"},
                 {"GTS_PDFXVersion", kPDFXIdNamespace, "pdfxid", "GTS_PDFXVersion"},
                 {"Producer", kPdfNamespace, "pdf", "Producer"},
                 {"Trapped", kPdfNamespace, "pdf", "Trapped"}};
  for (const Mirror& m : mirrors) {
    CosObj value = CosDictGet(info, Atom(m.key));
    TextPtr text;
    if (CosObjGetType(value) == CosString) {
      ASTArraySize n = 0;
      // The length is passed along because a PDF string may hold zero bytes, for instance in
      // UTF-16 text, and would be cut short if read as a C string.
      const char* bytes = CosStringValue(value, &n);
      text.reset(ASTextFromSizedPDText(bytes, static_cast<ASInt32>(n)));
    } else if (CosObjGetType(value) == CosName) {
      text.reset(ASTextNewFromUTF8(ASAtomGetString(CosNameValue(value))));
    } else {
      continue;
    }
    TextPtr ns(ASTextNewFromUTF8(m.ns)), prefix(ASTextNewFromUTF8(m.prefix)), path(ASTextNewFromUTF8(m.property));
    ZvGluePDDocSetXAPMetadataProperty(target, ns.get(), prefix.get(), path.get(), text.get());
  }
}

void CloneMetaDataSourceToTarget(PDDoc source, PDDoc target, const char* namespaceURI, const char* prefix,
                                 const char* property) {
  TextPtr from = XmpProperty(source, namespaceURI, property);
  TextPtr to = XmpProperty(target, namespaceURI, property);
  // A missing or empty source value never erases what the target has.
  if (!from || ASTextIsEmpty(from.get())) return;
  if (to && ASTextCmp(from.get(), to.get()) == 0) return;
  TextPtr ns(ASTextNewFromUTF8(namespaceURI)), pre(ASTextNewFromUTF8(prefix)), path(ASTextNewFromUTF8(property));
  ZvGluePDDocSetXAPMetadataProperty(target, ns.get(), pre.get(), path.get(), from.get());
}

bool PDFXImpositionDocumentSetting(PDDoc source, PDDoc target) {
  // Within one and the same document there is nothing to carry over, so only the output intent
  // check and the prefix rewrite below remain.
  if (PDDocGetCosDoc(source) != PDDocGetCosDoc(target)) {
    // The mask 0x1F0 is 16 + 32 + 64 + 128 + 256. Classes 1 to 8 and the unknown class 0x8000 fall
    // outside it; their version text comes from Info and is copied with the entries below.
    if (GetFilePDFXClassification(source) & kPDFXXmpClasses)
      CloneMetaDataSourceToTarget(source, target, kPDFXIdNamespace, "pdfxid", "GTS_PDFXVersion");
    CosObj sourceInfo = InfoOf(source), targetInfo = InfoOf(target);
    // The entries that carry the PDF/X claim (conformance, version, trapping) replace the target's
    // values; the descriptive ones only fill gaps.
    const struct {
      const char* key;
      bool overwrite;
    } entries[] = {{"CreationDate", false},   {"Creator", false}, {"GTS_PDFXConformance", true},
                   {"GTS_PDFXVersion", true}, {"ModDate", false}, {"Producer", false},
                   {"Title", false},          {"Trapped", true}};
    for (const auto& e : entries) CloneInfoSetting(sourceInfo, targetInfo, Atom(e.key), e.overwrite);
    // Runs after the Info entries are merged, so that XMP receives the final values and not the
    // target's earlier ones.
    CloneInfoToMetadata(target);
    if (UtilHostMajorVersion() >= 6) {
      CloneMetaDataSourceToTarget(source, target, kXmpMMNamespace, "xmpMM", "RenditionClass");
      CloneMetaDataSourceToTarget(source, target, kXmpMMNamespace, "xmpMM", "VersionID");
    }
  }
  CosObj intentSource = PDDocOutputIntent(source);
  if (IsDict(intentSource) && !OutputIntentsEqual(intentSource, PDDocOutputIntent(target))) {
    // The source's whole OutputIntents array replaces the target's, not just the one intent that
    // was compared.
    CosObj intents = CosDictGet(CosDocGetRoot(PDDocGetCosDoc(source)), Atom("OutputIntents"));
    CosDoc targetCos = PDDocGetCosDoc(target);
    CosDictPut(CosDocGetRoot(targetCos), Atom("OutputIntents"), CloneObject(targetCos, intents));
  }
  // Comes last so that the rewrite sees the packet with the properties set above.
  MungeMetadataAfterPDDocCreate(target);
  return true;
}

bool PDFXImpositionPageSetting(PDPage page) {
  InitGlobalAtomTable();
  CosObj dict = PDPageGetCosObj(page);
  if (CosDictKnown(dict, atom.ArtBox) || CosDictKnown(dict, atom.TrimBox)) return true;
  // The crop box and the media box may be inherited from a parent node of the page tree, so the
  // search goes beyond the page's own dictionary. If neither is an array, the page is left
  // unchanged.
  CosObj box = FindInheritedPageObject(dict, atom.CropBox);
  if (CosObjGetType(box) != CosArray) box = FindInheritedPageObject(dict, atom.MediaBox);
  if (CosObjGetType(box) == CosArray) CosDictPut(dict, atom.TrimBox, CopyObjAsDirect(box));
  return true;
}

// Equal lengths let the bytes be overwritten in place without moving the rest; an empty pattern or
// a different length changes nothing. The search resumes behind each replacement, so replaced text
// is not matched again.
void FindAndChange(char* text, const char* pattern, const char* replacement) {
  const std::size_t n = std::strlen(pattern);
  if (n == 0 || std::strlen(replacement) != n) return;
  for (char* at = std::strstr(text, pattern); at != nullptr; at = std::strstr(at + n, pattern))
    std::memcpy(at, replacement, n);
}

namespace {

// The new name of an element or attribute name with an old prefix, or empty.
std::string Renamed(const std::string& name) {
  // The colon is part of each prefix, so "xapMM:DocumentID" does not match "xap:" and becomes
  // "xmpMM:DocumentID". The forms with a slash serve closing tags, whose names reach this function
  // with it.
  static const std::pair<const char*, const char*> kPairs[] = {
      {"xap:", "xmp:"}, {"xapMM:", "xmpMM:"}, {"/xap:", "/xmp:"}, {"/xapMM:", "/xmpMM:"}};
  for (const auto& [from, to] : kPairs)
    if (name.rfind(from, 0) == 0) return to + name.substr(std::strlen(from));
  if (name == "xmlns:xap") return "xmlns:xmp";
  if (name == "xmlns:xapMM") return "xmlns:xmpMM";
  return std::string();
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Rewrites the names of one tag (text between '<' and '>') in place.
void RewriteTag(std::string& packet, std::size_t begin, std::size_t end) {
  struct Name {
    std::size_t at, length;
  };
  // The positions of all names are collected before anything is replaced. They stay valid because
  // each new name is as long as the old one; a pair of unequal length would need them adjusted.
  std::vector<Name> attributes;
  std::size_t i = begin;
  // The element name (a closing tag's name keeps its '/').
  while (i < end && !IsSpace(packet[i]) && !(packet[i] == '/' && i > begin)) ++i;
  const Name element{begin, i - begin};
  // Each round skips blanks and slashes, takes a name, then steps over the equals sign and the
  // quoted value. A name without a value is recorded too.
  while (i < end) {
    while (i < end && (IsSpace(packet[i]) || packet[i] == '/')) ++i;
    const std::size_t start = i;
    while (i < end && packet[i] != '=' && !IsSpace(packet[i]) && packet[i] != '/') ++i;
    if (i > start) attributes.push_back({start, i - start});
    while (i < end && packet[i] != '"' && packet[i] != '\'' && (IsSpace(packet[i]) || packet[i] == '=')) ++i;
    if (i < end && (packet[i] == '"' || packet[i] == '\'')) {
      const char quote = packet[i++];
      while (i < end && packet[i] != quote) ++i;  // values are never touched
      ++i;
    }
  }
  const std::string elementName = packet.substr(element.at, element.length);
  const std::string newElement = Renamed(elementName);
  if (!newElement.empty()) packet.replace(element.at, element.length, newElement);
  std::vector<std::string> names;
  for (const Name& a : attributes) names.push_back(packet.substr(a.at, a.length));
  for (std::size_t k = 0; k < attributes.size(); ++k) {
    const std::string renamed = Renamed(names[k]);
    if (renamed.empty() || renamed[0] == '/') continue;
    bool clash = false;
    // Compares with every name in the tag, so in a tag with both xap:Rating and xmp:Rating the
    // first keeps its old name.
    for (const std::string& other : names) clash = clash || other == renamed;
    if (clash) continue;  // the tag has it already: a rename would duplicate it
    packet.replace(attributes[k].at, attributes[k].length, renamed);
    // Keeps the list current, so that later attributes are checked against names already changed.
    names[k] = renamed;
  }
}

}  // namespace

// Walks from one '<' to the next and hands only real tags to RewriteTag. Comments and CDATA
// sections are skipped whole, since a '<' inside them starts no tag; if one is not closed, the
// rest is returned as it stands.
std::string MungeXapPrefixes(const std::string& packet) {
  std::string out = packet;
  std::size_t i = 0;
  while ((i = out.find('<', i)) != std::string::npos) {
    if (out.compare(i, 4, "<!--") == 0) {
      const std::size_t close = out.find("-->", i + 4);
      if (close == std::string::npos) break;
      i = close + 3;
      continue;
    }
    if (out.compare(i, 9, "<![CDATA[") == 0) {
      const std::size_t close = out.find("]]>", i + 9);
      if (close == std::string::npos) break;
      i = close + 3;
      continue;
    }
    // For processing instructions and declarations only the two opening characters are skipped;
    // the search then goes on to the next '<'.
    if (i + 1 < out.size() && (out[i + 1] == '?' || out[i + 1] == '!')) {
      i += 2;
      continue;
    }
    // The end of the tag: the first '>' outside quoted values.
    std::size_t j = i + 1;
    // Tracks the open quote character, so a '>' inside a value, as in a="x>y", does not end the
    // tag, nor does an apostrophe close a value opened with a double quote.
    char quote = 0;
    for (; j < out.size(); ++j) {
      if (quote) {
        if (out[j] == quote) quote = 0;
      } else if (out[j] == '"' || out[j] == '\'') {
        quote = out[j];
      } else if (out[j] == '>') {
        break;
      }
    }
    if (j >= out.size()) break;
    RewriteTag(out, i + 1, j);
    // j still marks the closing '>' after the rewrite, because renaming does not change the
    // length.
    i = j + 1;
  }
  return out;
}

void MungeMetadataAfterPDDocCreate(PDDoc doc) {
  if (UtilHostMajorVersion() < 5) return;
  TextPtr packet(ZvGluePDDocGetXAPMetadata(doc));
  if (!packet) return;
  ASUTF16Val* utf8 = ASTextGetUnicodeCopy(packet.get(), kUTF8);
  if (utf8 == nullptr) return;
  const std::string before(reinterpret_cast<const char*>(utf8));
  ASfree(utf8);
  const std::string after = MungeXapPrefixes(before);
  // An unchanged packet is not written back, which spares the document a needless modification.
  if (after == before) return;
  ASTextSetUnicode(packet.get(), reinterpret_cast<const ASUTF16Val*>(after.c_str()), kUTF8);
  ZvGluePDDocSetXAPMetadata(doc, packet.get());
}
