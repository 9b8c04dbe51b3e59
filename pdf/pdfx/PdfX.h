// PDF/X handling: the PDF/X class of a document (from Info, or from XMP for
// PDF/X-4 and later), whether a source and a target may be imposed together
// while keeping the claim, copying the identification, Info entries, XMP
// properties and output intent into an imposed document, the trim box PDF/X
// requires on pages, and bringing old "xap" XMP prefixes to "xmp".
//
// Classification and comparison never raise on unexpected object types (a
// wrong type does not match); host errors of the copies pass on.
#pragma once

#include <string>

#include "host/api/HostCalls.h"

enum EPDFXClassification : ASInt32 {
  kPDFXNone = 0,
  kPDFX1a2001 = 1,
  kPDFX1a2003 = 2,
  kPDFX32002 = 4,
  kPDFX32003 = 8,
  kPDFX4 = 16,
  kPDFX4p = 32,
  kPDFX5g = 64,
  kPDFX5n = 128,
  kPDFX5pg = 256,
  kPDFXUnknown = 0x8000,
};
// The classes identified in XMP (PDF/X-4 and later).
inline constexpr ASInt32 kPDFXXmpClasses = 0x1F0;

// Bits of PDFXImpositionValidation; 0 means compatible.
enum : ASInt32 {
  kPDFXValNeither = 1,
  kPDFXValTargetOnly = 2,
  kPDFXValSourceOnly = 4,
  kPDFXValUnknownVersion = 8,
  kPDFXValIncompatible = 16,
  kPDFXValOutputIntents = 32,
  kPDFXValTrapped = 64,
};

// The document's class.
EPDFXClassification GetFilePDFXClassification(PDDoc doc);
// True for equal classes and within PDF/X-1a {1, 2} and PDF/X-3 {4, 8}.
bool PDFXVersionCompatible(ASInt32 a, ASInt32 b);
// The validation bits for imposing source into target.
ASInt32 PDFXImpositionValidation(PDDoc source, PDDoc target);
// True when no page has "Contents", "Resources", "Annots" or "AA".
bool EmptyFileCandidateForPDFX(PDDoc doc);
// The Info "Trapped" name, or "Unknown".
ASAtom PDDocTrappedValue(PDDoc doc);
// The first "GTS_PDFX" output intent with a string identifier, or null.
CosObj PDDocOutputIntent(PDDoc doc);
// True when the two output intents describe the same condition.
bool OutputIntentsEqual(CosObj a, CosObj b);

// Copies the PDF/X settings of source into target; true.
bool PDFXImpositionDocumentSetting(PDDoc source, PDDoc target);
// Gives a page without "ArtBox" and "TrimBox" a "TrimBox" (crop, else media); true.
bool PDFXImpositionPageSetting(PDPage page);
// Copies one Info entry (when the source has it and overwrite is set or the
// target lacks it), cloned into the target's document.
void CloneInfoSetting(CosObj sourceInfo, CosObj targetInfo, ASAtom key, bool overwrite);
// Mirrors the target's Info entries into its XMP.
void CloneInfoToMetadata(PDDoc target);
// Copies one XMP property when it differs and the source's is not empty.
void CloneMetaDataSourceToTarget(PDDoc source, PDDoc target, const char* namespaceURI, const char* prefix,
                                 const char* property);

// Rewrites old XMP prefixes ("xap", "xapMM") of the document's packet.
void MungeMetadataAfterPDDocCreate(PDDoc doc);
// The prefix rewrite on a packet: only element and attribute names inside
// tags change (text and attribute values never), and an attribute is not
// renamed when its new name is already in the same tag.
std::string MungeXapPrefixes(const std::string& packet);
// Replaces every occurrence of pattern by replacement (same length) in place.
void FindAndChange(char* text, const char* pattern, const char* replacement);

// The namespace URIs.
inline constexpr const char* kPDFXIdNamespace = "http://www.npes.org/pdfx/ns/id/";
inline constexpr const char* kXmpBasicNamespace = "http://ns.adobe.com/xap/1.0/";
inline constexpr const char* kXmpMMNamespace = "http://ns.adobe.com/xap/1.0/mm/";
inline constexpr const char* kPdfNamespace = "http://ns.adobe.com/pdf/1.3/";
