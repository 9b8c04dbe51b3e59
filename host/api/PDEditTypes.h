// Types of the host's system fonts and of its small PDF-editing layer: the
// fonts installed on the machine (PDSysFont), editable fonts made from them
// (PDEFont), and the content, text and colour-space objects that turn a run
// of text into page content and font resources.
#pragma once

#include "ASTypes.h"

// A font installed on the machine, as the host lists it. Valid for the
// process (the host lists the fonts once).
struct _t_PDSysFont;
using PDSysFont = _t_PDSysFont*;

// The attributes of a system font (PDSysFontGetAttrs) and the pattern of a
// search (PDFindSysFont: only the atoms that are not ASAtomNull are matched).
struct PDSysFontAttrs {
  ASAtom name = ASAtomNull;          // the name the font is found by (its PostScript name)
  ASAtom psName = ASAtomNull;        // the PostScript name of its name table
  ASAtom platformName = ASAtomNull;  // the full name, as fontconfig gives it
  ASAtom type = ASAtomNull;          // the PDF font type: TrueType
  ASAtom charSet = ASAtomNull;       // not set by this host
  ASAtom encoding = ASAtomNull;      // WinAnsiEncoding for a font with a Unicode map
  ASUns32 flags = 0;                 // font-descriptor flags (4 symbolic, 32 non-symbolic)
  ASAtom lang = ASAtomNull;          // not set by this host
  ASInt32 cidFontType = -1;          // -1: a simple font
  ASAtom registry = ASAtomNull;
  ASAtom ordering = ASAtomNull;
  ASInt32 supplement = 0;
  ASInt32 cantEmbed = 0;    // 1: the font's embedding rights forbid embedding
  ASInt32 protection = 0;   // 1: the font may not be embedded (restricted licence or bitmap only)
  ASInt32 packageType = 0;  // 0: a single font file
};

// The host's data for a system font (PDSysFontAcquirePlatformData): length
// bytes at data. This host's data is a header of four 32-bit values (the
// host's font reference, the face index in the file, and two zeros) followed
// by the font file's path, terminated.
struct _t_PDSysFontPlatData {
  ASInt32 length = 0;
  void* data = nullptr;
};
using PDSysFontPlatData = _t_PDSysFontPlatData*;
struct PDSysFontPlatformHeader {
  ASUns32 fontRef;
  ASUns32 faceIndex;
  ASUns32 reserved[2];
};

// Called for each system font; answering false stops the enumeration.
using PDSysFontEnumProc = ASBool (*)(PDSysFont font, void* clientData);

// The editing layer's objects. One handle type: PDERelease takes any of them.
struct _t_PDEObject;
using PDEObject = _t_PDEObject*;
using PDEFont = PDEObject;
using PDEText = PDEObject;
using PDEContent = PDEObject;
using PDEColorSpace = PDEObject;
using PDEElement = PDEObject;

// Flags of PDEFontCreateFromSysFont.
enum : ASUns32 {
  kPDEFontCreateEmbedded = 0x01,   // the font will be embedded
  kPDEFontWillSubset = 0x02,       // embedding keeps only the glyphs used
  kPDEFontEncodeByGID = 0x08,      // a Type0 font whose two-byte codes are glyph numbers
  kPDEFontCreateToUnicode = 0x40,  // give it a ToUnicode map
  kPDEFontCreateAllWidths = 0x80,  // widths of every glyph, not only of those used
};

// System ErrSysPDFEdit: errors of the editing layer.
enum : ASInt32 {
  pdeErrCannotReadFont = 1,      // the font file cannot be read as a TrueType font
  pdeErrEmbeddingForbidden = 2,  // the font's embedding rights forbid embedding it
  pdeErrSubsetFailed = 3,        // the glyphs used could not be cut out of the font
  pdeErrBadCode = 4,             // a code names no glyph of the font
  pdeErrWrongObject = 5,         // an object of another kind than the call needs
};
