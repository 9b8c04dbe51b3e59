// The host's records behind PDSysFont, shared by the system-font list
// (HostSysFont.cpp) and the editable fonts made from it (HostPDEFont.cpp).
#pragma once

#include <memory>
#include <string>

#include "HostImpl.h"

struct _t_PDSysFont {
  ASUns32 ref = 0;         // the host's font reference: position in the list + 1
  std::string path;        // the font file
  int faceIndex = 0;       // the face within the file
  std::string psName;      // PostScript name (the font's name in this host)
  std::string fullName;    // full name, as fontconfig gives it
  bool attrsRead = false;  // attrs is filled on first need (it opens the file)
  PDSysFontAttrs attrs;
};

namespace zvhost {

// Raises genErrBadParm for a font the host did not hand out.
_t_PDSysFont* CheckSysFont(PDSysFont font);
// The font's attributes, read from its file on first need.
const PDSysFontAttrs& SysFontAttrs(_t_PDSysFont* font);
// True when the font's embedding rights (the OS/2 fsType) forbid embedding:
// restricted-licence or bitmap-only embedding.
bool FsTypeForbidsEmbedding(unsigned short fsType);

}  // namespace zvhost

// The objects of the editing layer: one base, so PDERelease takes any.
struct _t_PDEObject {
  enum class Kind { Font, Text, Content, ColorSpace };
  explicit _t_PDEObject(Kind k) : kind(k) {}
  virtual ~_t_PDEObject() = default;
  Kind kind;
  int refs = 1;
};

namespace zvhost {

// Registers a new object (PDERelease frees only what the host handed out).
PDEObject RegisterPDEObject(std::unique_ptr<_t_PDEObject> obj);
// Raises genErrBadParm for an unknown object, pdeErrWrongObject for one of another kind.
_t_PDEObject* CheckPDEObject(PDEObject obj, _t_PDEObject::Kind kind);
// Adds a reference.
void RetainPDEObject(PDEObject obj);
// Marks the glyphs of the codes as used in the font; raises pdeErrBadCode
// for a code that names no glyph (a two-byte code beyond the glyph count).
void PDEFontMarkUsed(PDEFont font, const ASUns8* codes, ASInt32 length);

}  // namespace zvhost
