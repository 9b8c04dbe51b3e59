// Basic types of the host interface: integer widths, atoms, fixed-point
// geometry, error codes and the opaque handles that the host hands out.
//
// Both sides of the host interface include this file: the host (pdfhost and
// the in-process test host) and every client of the host tables (the plug-in,
// the installer, the tests). It declares only types; the calls themselves are
// declared in HostCalls.h from the table lists in tables/.
#pragma once

#include <cstddef>
#include <cstdint>

using ASBool = std::uint16_t;
using ASInt8 = std::int8_t;
using ASUns8 = std::uint8_t;
using ASInt16 = std::int16_t;
using ASUns16 = std::uint16_t;
using ASInt32 = std::int32_t;
using ASUns32 = std::uint32_t;
using ASInt64 = std::int64_t;
using ASUns64 = std::uint64_t;
using ASSize_t = std::size_t;
using ASTArraySize = ASUns32;
using ASVersion = ASUns32;

// Atoms: 16-bit numbers standing for interned UTF-8 strings. 0xFFFF is the
// null atom, never the atom of any string.
using ASAtom = ASUns16;
inline constexpr ASAtom ASAtomNull = 0xFFFF;

// Error codes carry a severity, a system and a code number:
// bits 24..27 severity, bits 16..23 system, bits 0..15 code.
using ASErrorCode = ASInt32;

enum ASErrSeverity : ASInt32 {
  ErrNoError = 0,
  ErrWarning = 1,
  ErrSuppressable = 2,
  ErrSilent = 3,
  ErrAlways = 4,
};

enum ASErrSystem : ASInt32 {
  ErrSysNone = 0,
  ErrSysCos = 1,
  ErrSysCosSyntax = 2,
  ErrSysPDDoc = 3,
  ErrSysPDPage = 4,
  ErrSysPDModel = 5,
  ErrSysAcroView = 6,
  ErrSysPage = 7,
  ErrSysFlateCodec = 8,
  ErrSysASFile = 9,
  ErrSysXtn = 10,  // codes registered at run time with ASRegisterErrorString
  ErrSysMDSystem = 11,
  ErrSysPDFEdit = 12,
};

constexpr ASErrorCode ErrBuildCode(ASInt32 severity, ASInt32 system, ASInt32 code) {
  return static_cast<ASErrorCode>(((severity & 0xF) << 24) | ((system & 0xFF) << 16) | (code & 0xFFFF));
}
constexpr ASInt32 ErrGetSeverity(ASErrorCode e) { return (e >> 24) & 0xF; }
constexpr ASInt32 ErrGetSystem(ASErrorCode e) { return (e >> 16) & 0xFF; }
constexpr ASInt32 ErrGetCode(ASErrorCode e) { return e & 0xFFFF; }

// General errors of the host itself (system ErrSysNone).
// clang-format off
enum : ASInt32 {
  genErrNoError = 0,
  genErrGeneral = 1,
  genErrNoMemory = 2,
  genErrBadParm = 3,
  genErrMissingHostCall = 4,  // a client called an entry the host does not offer
  genErrBadUnlock = 5,
  genErrResourceLoadFailed = 6,
  genErrAtomTableFull = 7,  // every 16-bit atom is taken; atoms live until the process ends
};
// clang-format on

// Fixed-point geometry in 16.16.
using ASFixed = ASInt32;
inline constexpr ASFixed fixedOne = 0x10000;
struct ASFixedPoint {
  ASFixed h, v;
};
struct ASFixedRect {
  ASFixed left, top, right, bottom;
};
struct ASFixedMatrix {
  ASFixed a, b, c, d, h, v;
};
struct ASDoublePoint {
  double h, v;
};
struct ASDoubleRect {
  double left, top, right, bottom;
};
struct ASDoubleMatrix {
  double a, b, c, d, h, v;
};

// A callback handed to the host: a plain function pointer.
using ASCallback = void*;

// Opaque handles. Their records live in the host; clients only pass them back.
#define ZV_HOST_HANDLE(Name) \
  struct _t_##Name;          \
  using Name = _t_##Name*;
ZV_HOST_HANDLE(ASText)
ZV_HOST_HANDLE(ASFile)
ZV_HOST_HANDLE(ASFileSys)
ZV_HOST_HANDLE(ASPathName)
ZV_HOST_HANDLE(ASStm)
ZV_HOST_HANDLE(PDDoc)
ZV_HOST_HANDLE(PDPage)
ZV_HOST_HANDLE(AVDoc)
ZV_HOST_HANDLE(AVPageView)
ZV_HOST_HANDLE(AVWindow)
ZV_HOST_HANDLE(AVMenu)
ZV_HOST_HANDLE(AVMenuItem)
ZV_HOST_HANDLE(AVMenubar)
ZV_HOST_HANDLE(AVToolBar)
ZV_HOST_HANDLE(AVToolButton)
ZV_HOST_HANDLE(AVIcon)
#undef ZV_HOST_HANDLE
