// Placing a source page on a sheet: the marked-content blocks that position
// and clip it, its content copied inline (resource names rewritten) or
// wrapped in a form XObject, its annotations flattened, and its entry in the
// imposition dictionary. The text written here is what the read-back scan
// looks for, so every format is fixed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/mfutil/MfContentsStreamer.h"
#include "core/mfutil/MfFiles.h"
#include "engine/AnnotFlatten.h"
#include "engine/ImposePrefs.h"
#include "engine/ImpositionDict.h"
#include "engine/PageMerge.h"
#include "engine/ResourceMerge.h"
#include "pdf/CosCopy.h"
#include "pdf/DateStamps.h"
#include "pdf/Matrices.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/PageContents.h"
#include "pdf/PdfAtoms.h"
#include "pdf/ResourceAccess.h"
#include "pdf/StatementReader.h"

ASFixedMatrix PageDefaultMatrixYUp(PDPage page) {
  ASFixedMatrix m{};
  PDPageGetDefaultMatrix(page, &m);
  ASFixedRect crop{};
  GetPageRect(page, &crop, 0);
  ASFixedRect shown = TransformRectByMatrix(crop, m);
  NormaliseRect(&shown);
  return MatrixMultiply(m, ASFixedMatrix{fixedOne, 0, 0, -fixedOne, 0, shown.top});
}

ASFixedMatrix PageMatrixYUpInPoints(PDPage page) {
  const double unit = PageUserUnit(page);
  if (unit == 1.0) return PageDefaultMatrixYUp(page);
  const ASFixed scale = static_cast<ASFixed>(std::lround(std::min(unit, 32767.0) * 65536.0));
  return MatrixMultiply(PageDefaultMatrixYUp(page), {scale, 0, 0, scale, 0, 0});
}

namespace {

// A 16.16 value as the formats print it: single precision, widened.
double F(ASFixed x) { return static_cast<double>(static_cast<float>(x) * (1.0f / 65536.0f)); }

ASFixed FixedMul(ASFixed a, ASFixed b) {
  const long long p = (static_cast<long long>(a) * b + 0x8000) >> 16;
  if (p > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (p < -0x7FFFFFFF - 1) return -0x7FFFFFFF - 1;
  return static_cast<ASFixed>(p);
}

ASFixed FixedAdd(ASFixed a, ASFixed b) {
  return static_cast<ASFixed>(std::clamp<long long>(static_cast<long long>(a) + b, -0x7FFFFFFFLL - 1, 0x7FFFFFFFLL));
}

ASFixed Abs(ASFixed x) { return x < 0 ? -x : x; }

// The asked placement preceded by a scaling by the page's user unit.
ASFixedMatrix PlacementInPoints(const ASFixedMatrix& asked, double userUnit) {
  if (userUnit == 1.0) return asked;
  const auto scaled = [userUnit](ASFixed v) {
    return static_cast<ASFixed>(std::clamp(std::round(v * userUnit), -2147483647.0, 2147483647.0));
  };
  return {scaled(asked.a), scaled(asked.b), scaled(asked.c), scaled(asked.d), asked.h, asked.v};
}

// The choke sides for the unrotated page, by /Rotate: left, top, right, bottom.
void ChokeForRotation(const ASFixedRect& k, PDRotate rotate, ASFixed out[4]) {
  const ASFixed left = k.left, top = k.top, right = k.right, bottom = k.bottom;
  switch (rotate) {
    case 90: out[0] = top, out[1] = right, out[2] = bottom, out[3] = left; break;
    case 180: out[0] = right, out[1] = bottom, out[2] = left, out[3] = top; break;
    case 270: out[0] = bottom, out[1] = left, out[2] = top, out[3] = right; break;
    default: out[0] = left, out[1] = top, out[2] = right, out[3] = bottom; break;
  }
}

PDRotate NormalRotate(PDRotate r) { return static_cast<PDRotate>(((static_cast<int>(r) % 360) + 360) % 360); }

bool UseFormXObject(SPageMergeInfo* info, PDPage page, CosObj pageDict) {
  if (gImpositionUseFormXObjects == 2) return true;
  if (gImpositionUseFormXObjects != 0) return false;
  if (PageHasPatterns(page)) return true;
  if (CosObjGetType(CosDictGet(pageDict, atom.Group)) != CosNull) return true;
  try {
    const CosObj xobjects = ResourceCategory(PDPageGetCosResources(page), atom.XObject);
    if (DictCountElements(xobjects) > 50) return true;
  } catch (const HostException&) {
  }
  const CosObj sheet = MergeResourceCurrent(info->merger);
  const CosObj own = OwnResources(pageDict);
  if (CosObjGetType(sheet) == CosDict && CosObjGetType(own) == CosDict) {
    const CosObj pageSpaces = ResourceCategory(own, atom.ColorSpace);
    const CosObj sheetSpaces = ResourceCategory(sheet, atom.ColorSpace);
    static const ASAtom keys[3] = {ASAtomFromString("DefaultGray"), ASAtomFromString("DefaultRGB"),
                                   ASAtomFromString("DefaultCMYK")};
    for (ASAtom key : keys)
      if (ResourceClash(pageSpaces, sheetSpaces, key, info->inlineContent)) return true;
  }
  return false;
}

void OpenForm(SPageMergeInfo* info) {
  PageMergeCloseForm(info);
  PageMergeFlush(info);  // the sheet's text goes to the sheet's file before the form's file takes over
  info->savedOutFile = info->outFile;
  info->savedTempStream = info->tempStream;
  info->savedMerger = info->merger;
  info->savedWindowInFile = info->windowInFile;
  info->tempStream = info->spareTempStream != nullptr ? info->spareTempStream : NewTempFile();
  info->spareTempStream = nullptr;
  info->outFile = TempStreamGetASFile(info->tempStream);
  info->windowInFile = false;  // the form's window starts in memory, as a sheet's does
  info->merger = NewMergeResourceInfo(info->targetDoc, &info->opiAnswers);
  info->formFlag = true;
}

// Copies the page's statements to the current output, renaming resources
// by the rename dictionary, counting q and Q and noting "2 Tr". A Q that
// would close more levels than the page opened is left out, so the page
// stays inside the placement's own graphics state and clip.
void CopyPageContent(SPageMergeInfo* info, PDPage page, CosObj contents, CosObj renames) {
  info->qDepth = 0;
  ContentsStreamerPtr streamer(NewContentsStreamer());
  NextPDFStatementPtr reader(CreateNextPDFStatementInfo());
  OpenStmForNextPDFStatement(reader.get(), PDPageGetCosResources(page),
                             ContentsStreamerMakeStm(streamer.get(), contents));
  struct CloseReader {
    SNextPDFStatement* reader;
    ~CloseReader() { CloseNextPDFStatementInfo(reader); }
  } closeReader{reader.get()};
  ASInt32 capacity = 60000;
  struct Buffer {
    char* bytes;
    ~Buffer() { ASfree(bytes); }
  } buffer{static_cast<char*>(ASmalloc(static_cast<ASSize_t>(capacity)))};
  if (buffer.bytes == nullptr) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  const bool rename = CosObjGetType(renames) == CosDict;
  bool raw = false;
  std::string statement;
  for (;;) {
    ASInt32 length = 0;
    char* verb = nullptr;
    if (NextPDFStatementExt(&buffer.bytes, &capacity, &length, &verb, reader.get(), raw) != 0) break;
    if (raw) {
      if (std::strcmp(verb, "EI") == 0) raw = false;
    } else if (std::strcmp(verb, "ID") == 0) {
      raw = true;
    }
    const char* bytes = buffer.bytes;
    std::size_t size = static_cast<std::size_t>(length);
    std::size_t opOffset = static_cast<std::size_t>(verb - buffer.bytes);
    if (rename) {
      statement.assign(buffer.bytes, size);
      if (SubstituteResourceInStatement(&statement, &opOffset, renames)) {
        bytes = statement.data();
        size = statement.size();
      }
    }
    const char* op = bytes + opOffset;
    const std::size_t opLength = size - opOffset;
    auto opIs = [op, opLength](const char* text) {
      return opLength >= std::strlen(text) && std::strncmp(op, text, std::strlen(text)) == 0 &&
             (opLength == std::strlen(text) || op[std::strlen(text)] == '\0');
    };
    if (opIs("q")) ++info->qDepth;
    if (opIs("Q")) {
      if (info->qDepth == 0) {
        // A surplus Q: the text before it is kept, the operator is not.
        PageMergeWriteBytes(info, bytes, opOffset);
        continue;
      }
      --info->qDepth;
    }
    if (opIs("Tr")) {
      double mode = 0;
      if (ParseStatementNumbers(bytes, bytes + opOffset, &mode, 1) && mode == 2) info->tr2Seen = true;
    }
    PageMergeWriteBytes(info, bytes, size);
  }
  (void)streamer;
}

// Reads the page's contents as CopyPageContent copies them, without copying:
// true when the copy would be the text as it stands (no surplus Q left out,
// no level left open, at most white space after the last operator, at least
// one statement); "2 Tr" is noted as the copy notes it.
bool PageTextStandsAsItIs(SPageMergeInfo* info, PDPage page, CosObj contents) {
  ContentsStreamerPtr streamer(NewContentsStreamer());
  NextPDFStatementPtr reader(CreateNextPDFStatementInfo());
  OpenStmForNextPDFStatement(reader.get(), PDPageGetCosResources(page),
                             ContentsStreamerMakeStm(streamer.get(), contents));
  const ScopeGuard close([&reader] { CloseNextPDFStatementInfo(reader.get()); });
  bool raw = false, any = false, tr2 = false;
  ASInt32 depth = 0;
  std::string_view statement, op;
  while (NextPDFStatementView(reader.get(), raw, &statement, &op) == 0) {
    any = true;
    if (raw) {
      if (op == "EI") raw = false;
    } else if (op == "ID") {
      raw = true;
    }
    if (op == "q") {
      ++depth;
    } else if (op == "Q") {
      if (depth == 0) return false;
      --depth;
    } else if (op == "Tr") {
      double mode = 0;
      tr2 = tr2 || (ParseStatementNumbers(statement.data(), op.data(), &mode, 1) && mode == 2);
    }
  }
  const bool blankEnd = std::all_of(statement.begin(), statement.end(),
                                    [](char c) { return charClass[static_cast<unsigned char>(c)] == kCharWhiteSpace; });
  if (!any || depth != 0 || !blankEnd) return false;
  if (tr2) info->tr2Seen = true;
  return true;
}

// The default colour spaces a sheet may set, each with the device space a
// form drawn on it names instead, so that the sheet's do not reach the form.
constexpr std::pair<const char*, const char*> kDefaultSpaces[3] = {
    {"DefaultCMYK", "DeviceCMYK"}, {"DefaultRGB", "DeviceRGB"}, {"DefaultGray", "DeviceGray"}};

// True when the sheet sets a default colour space the form's resources do
// not set: AddDefaultColourSpaces would add to them.
bool NeedsDefaultColourSpaces(CosObj sheetResources, CosObj formResources) {
  if (CosObjGetType(sheetResources) != CosDict || CosObjGetType(formResources) != CosDict) return false;
  const CosObj sheetSpaces = CosDictGet(sheetResources, atom.ColorSpace);
  if (CosObjGetType(sheetSpaces) != CosDict) return false;
  const CosObj formSpaces = CosDictGet(formResources, atom.ColorSpace);
  for (const auto& [key, device] : kDefaultSpaces) {
    const ASAtom k = ASAtomFromString(key);
    if (CosDictKnown(sheetSpaces, k) && (CosObjGetType(formSpaces) != CosDict || !CosDictKnown(formSpaces, k)))
      return true;
  }
  return false;
}

void AddDefaultColourSpaces(CosObj sheetResources, CosObj formResources, CosDoc cos) {
  if (!NeedsDefaultColourSpaces(sheetResources, formResources)) return;
  const CosObj sheetSpaces = CosDictGet(sheetResources, atom.ColorSpace);
  CosObj formSpaces = CosDictGet(formResources, atom.ColorSpace);
  if (CosObjGetType(formSpaces) != CosDict) {
    formSpaces = CosNewDict(cos, false, 3);
    CosDictPut(formResources, atom.ColorSpace, formSpaces);
  }
  for (const auto& [key, device] : kDefaultSpaces) {
    const ASAtom k = ASAtomFromString(key);
    if (CosDictKnown(sheetSpaces, k) && !CosDictKnown(formSpaces, k))
      CosDictPut(formSpaces, k, CosNewName(cos, false, ASAtomFromString(device)));
  }
}

CosObj FixedArray(CosDoc cos, std::initializer_list<ASFixed> values) {
  const CosObj array = CosNewArray(cos, false, static_cast<ASTArraySize>(values.size()));
  ASTArraySize i = 0;
  for (ASFixed v : values) CosArrayPut(array, i++, CosNewFixed(cos, false, v));
  return array;
}

// Ends the form being written and draws it on the sheet; an empty form is
// dropped. When stored is a stream, its stored bytes are the form's text,
// compressed as the form's is to be, and nothing was written for the form.
// When pageResources is a dictionary the form's merger started from it
// (MergeResourceStartFrom): the form draws with it as it is, shared with
// the page and every other form of a page that draws with it, unless
// anything had to be added.
void FinishForm(SPageMergeInfo* info, CosObj pageDict, const ASFixedRect& clip, CosObj stored, CosObj pageResources) {
  const bool fromStored = CosObjGetType(stored) == CosStream;
  if (!fromStored && PageMergeEndWindow(info) <= 0) {
    PageMergeCloseForm(info);
    return;
  }
  const CosDoc cos = PDDocGetCosDoc(info->targetDoc);
  const CosObj form = fromStored ? NewStreamFromFlateBytes(cos, stored, CopyObjAsDirect(info->streamAttributes))
                                 : PageMergeStreamFromWindow(info);
  const CosObj dict = CosStreamDict(form);
  CosDictPut(dict, atom.Type, CosNewName(cos, false, atom.XObject));
  CosDictPut(dict, atom.Subtype, CosNewName(cos, false, atom.Form));
  CosDictPut(dict, atom.FormType, CosNewInteger(cos, false, 1));
  // The sheet's resources as the merge holds them now: its result may still
  // stand for the page's own resources, not yet copied into it.
  const CosObj sheetResources = MergeResourceCurrent(info->savedMerger);
  CosObj formResources = pageResources;
  if (CosObjGetType(pageResources) != CosDict || MergeResourceAddedToBase(info->merger) ||
      NeedsDefaultColourSpaces(sheetResources, pageResources)) {
    formResources = MergeResultResourceDict(info->merger);
    AddDefaultColourSpaces(sheetResources, formResources, cos);
  }
  CosDictPut(dict, atom.Resources, formResources);
  CosDictPut(dict, atom.BBox, FixedArray(cos, {clip.left, clip.bottom, clip.right, clip.top}));
  CosDictPut(dict, atom.Matrix, FixedArray(cos, {fixedOne, 0, 0, fixedOne, 0, 0}));
  PageMergeCloseForm(info);
  const char* name = MergeSingleResource(info->merger, "XObject", nullptr, form);
  PageMergeWrite(info, PageMergeFormat("\n/VELM_genDo_1 << /N /%s >> BDC\n/%s Do\nEMC\n", name, name));
  const CosObj group = CosDictGet(pageDict, atom.Group);
  if (CosObjGetType(group) == CosDict) {
    const CosObj isolated = CosDictGet(group, atom.I);
    if (CosObjGetType(isolated) == CosBoolean && CosBooleanValue(isolated)) {
      CosDictPut(dict, atom.Group, CopyObjIfDirect(group));
    } else {
      const CosObj copy = CopyDict(group, true);
      CosDictPut(copy, atom.I, CosNewBoolean(cos, false, true));
      CosDictPut(dict, atom.Group, copy);
    }
  }
}

void TrackGroup(SPageMergeInfo* info, PDPage page, CosObj pageDict) {
  const bool counts = CosDictKnown(pageDict, atom.Contents) ||
                      (info->annotMode != kFieldsNone && PageHasPrintableAnnots(page, info->annotMode));
  if (!counts) return;
  const CosObj group = CosDictGet(pageDict, atom.Group);
  if (CosObjGetType(group) == CosNull) {
    info->pageWithoutGroup = true;
  } else if (!info->groupSeen) {
    info->firstGroup = CopyObjIfDirect(group);
    info->groupSeen = true;
  } else if (!CosObjContentsEqual(group, info->firstGroup)) {
    info->groupsAgree = false;
  }
}

}  // namespace

bool ResourceClash(CosObj pageSpaces, CosObj sheetSpaces, ASAtom key, ASBool inlineContent) {
  const bool inPage = CosObjGetType(pageSpaces) == CosDict && CosDictKnown(pageSpaces, key);
  const bool inSheet = CosObjGetType(sheetSpaces) == CosDict && CosDictKnown(sheetSpaces, key);
  if (inPage && inSheet) return !CosObjContentsEqual(CosDictGet(pageSpaces, key), CosDictGet(sheetSpaces, key));
  if (inSheet) return true;
  if (inPage) return inlineContent != 0;
  return false;
}

void MergePage(SPageMergeInfo* info, ASInt32 index, const ASFixedMatrix& asked, SZvCab* result) {
  InitGlobalAtomTable();
  char stamp[50];
  GetAcrobatTimeStamp(stamp, sizeof stamp);
  if (index < 0) ASRaise(PageMergeErrorNegativePage());
  // The page number is checked before the state: an idle record that still knows its document
  // (after a finish) reports a page beyond the last as such.
  if (info != nullptr && info->targetDoc != nullptr && index >= PDDocGetNumPages(info->targetDoc))
    ASRaise(PageMergeErrorBeyondLast());
  PageMergeCheckState(info, kPageMergeMerging);
  // A zero or negative scale would make the page vanish or mirror it, and the
  // read-back could not invert the placement: refused before anything is written.
  const double determinant = F(asked.a) * F(asked.d) - F(asked.b) * F(asked.c);
  if (!(determinant > 0.0)) ASRaise(PageMergeErrorBadScale());
  if (info->nextPlacement <= 0) info->nextPlacement = LargestPlacementNumber(info->impositionDict) + 1;
  const ASAtom id = PlacementID(info->nextPlacement);
  const char* idText = ASAtomGetString(id);
  const PDPagePtr held(ZvPDDocAcquirePage(info->targetDoc, index));
  PDPage page = held.get();
  const auto chokeOff = ScopeGuard([info] { info->chokeFlag = false; });
  CosObj renames = CosNewNull();
  // A placement that fails closes its form and drops its renames.
  auto undo = ScopeGuard([info, &renames] {
    PageMergeCloseForm(info);
    if (CosObjGetType(renames) == CosDict) CosObjDestroy(renames);
  });
  const CosObj pageDict = PDPageGetCosObj(page);
  const CosObj contents = CosDictGet(pageDict, atom.Contents);
  const CosObj resources = PDPageGetCosResources(page);
  const bool ignoreBleed = gBleedImposingMode == 2;
  ASFixedRect size{}, clip{}, crop{};
  GetPageRect(page, &size, ignoreBleed ? 0 : 1);
  GetPageRect(page, &clip, ignoreBleed ? 0 : 2);
  GetPageRect(page, &crop, 0);
  // Offsets and sizes below are differences of these boxes: one the 16.16
  // numbers cannot span is refused here, naming the page, before anything is
  // written.
  for (const ASFixedRect& box : {size, clip, crop}) CheckPageRectPlaceable(page, box);
  const PDRotate rotate = NormalRotate(PDPageGetRotate(page));
  if (info->chokeFlag) {
    ASFixed k[4];
    ChokeForRotation(info->choke, rotate, k);
    if (k[0] >= 0) clip.left = std::max(clip.left, size.left - k[0]);
    if (k[1] >= 0) clip.top = std::min(clip.top, size.top + k[1]);
    if (k[2] >= 0) clip.right = std::min(clip.right, size.right + k[2]);
    if (k[3] >= 0) clip.bottom = std::max(clip.bottom, size.bottom - k[3]);
  }
  ASFixedMatrix defaultMatrix = PageDefaultMatrixYUp(page);
  // The placement's matrix takes the page's displayed size in points; a page
  // whose unit is not the point (/UserUnit) is first scaled to that size.
  const ASFixedMatrix matrix = PlacementInPoints(asked, PageUserUnit(page));
  ASFixed w = Abs(FixedSpan(size.left, size.right)), h = Abs(FixedSpan(size.bottom, size.top));
  if (defaultMatrix.b != 0) std::swap(w, h);
  const ASFixed bx = FixedAdd(FixedMul(w, matrix.a), FixedMul(h, matrix.c));
  const ASFixed by = FixedAdd(FixedMul(w, matrix.b), FixedMul(h, matrix.d));
  const ASFixed x0 = std::min(matrix.h, FixedAdd(matrix.h, bx)), x1 = std::max(matrix.h, FixedAdd(matrix.h, bx));
  const ASFixed y0 = std::min(matrix.v, FixedAdd(matrix.v, by)), y1 = std::max(matrix.v, FixedAdd(matrix.v, by));
  const char* extra = info->hasBdcExtra ? info->bdcExtra.c_str() : "";
  PageMergeWrite(info, PageMergeFormat("/VELM_imposed_1 << /ID /%s /TS (%s) /BBox [ %.2f %.2f %.2f %.2f ] %s>> BDC\n",
                                       idText, stamp, F(x0), F(y0), F(x1), F(y1), extra));
  PageMergeWrite(info, "\nq\n");
  std::string prefix = "\nQ\nq\n";
  ASFixed dx = 0, dy = 0;
  switch (rotate) {
    case 90: dx = FixedSpan(size.bottom, crop.bottom), dy = FixedSpan(crop.right, size.right); break;
    case 180: dx = FixedSpan(crop.right, size.right), dy = FixedSpan(crop.top, size.top); break;
    case 270: dx = FixedSpan(crop.top, size.top), dy = FixedSpan(size.left, crop.left); break;
    default: dx = FixedSpan(size.left, crop.left), dy = FixedSpan(size.bottom, crop.bottom); break;
  }
  const ASFixed hh = FixedAdd(matrix.h, FixedAdd(FixedMul(dx, matrix.a), FixedMul(dy, matrix.c)));
  const ASFixed vv = FixedAdd(matrix.v, FixedAdd(FixedMul(dx, matrix.b), FixedMul(dy, matrix.d)));
  std::string line = PageMergeFormat("%.5f %.5f %.5f %.5f %.2f %.2f cm\n", F(matrix.a), F(matrix.b), F(matrix.c),
                                     F(matrix.d), F(hh), F(vv));
  PageMergeWrite(info, line);
  prefix += line;
  if (info->extraRotation > 0) {
    PDRotate turned = rotate;
    for (int i = 0; i < info->extraRotation / 90; ++i) turned = static_cast<PDRotate>(turned == 270 ? 0 : turned + 90);
    PDPageSetRotate(page, turned);
    {
      // The page's own rotation comes back also when reading the turned matrix fails.
      const auto restore = ScopeGuard([page, rotate] { PDPageSetRotate(page, rotate); });
      defaultMatrix = PageDefaultMatrixYUp(page);
    }
  }
  line = PageMergeFormat("%.1f %.1f %.1f %.1f %.2f %.2f cm\n", F(defaultMatrix.a), F(defaultMatrix.b),
                         F(defaultMatrix.c), F(defaultMatrix.d), F(defaultMatrix.h), F(defaultMatrix.v));
  PageMergeWrite(info, line);
  prefix += line;
  line = PageMergeFormat("%.2f %.2f %.2f %.2f re\nW n\n", F(clip.left), F(clip.bottom), F(clip.right - clip.left),
                         F(clip.top - clip.bottom));
  PageMergeWrite(info, line);
  prefix += line;
  PageMergeWrite(info, PageMergeFormat("/VELM_imposed_2 << /ID /%s %s>> BDC\n", idText, extra));
  const bool asForm = UseFormXObject(info, page, pageDict);
  if (!asForm) {
    info->inlineContent = true;
  } else {
    OpenForm(info);
  }
  // A page whose text would be its one Flate stream as it stands is drawn by
  // that stream's stored bytes, neither copied statement by statement nor
  // compressed a second time: a form takes them, and a new sheet takes a
  // stream of them among its contents. Such a form draws with the page's own
  // resources when they are an indirect dictionary.
  const bool newSheet = !asForm && info->targetPage == nullptr;
  const CosObj stored = (asForm || newSheet) && info->compress ? SoleFlateContentStream(contents) : CosNewNull();
  const bool asStored = CosObjGetType(stored) == CosStream && PageTextStandsAsItIs(info, page, contents);
  const bool shareResources = asForm && asStored && CosObjGetType(resources) == CosDict && CosObjIsIndirect(resources);
  if (shareResources) {
    MergeResourceStartFrom(info->merger, resources);
  } else {
    MergeResourceDict(info->merger, resources, &renames);
  }
  if (asStored && CosObjGetType(renames) != CosDict) {
    info->qDepth = 0;
    if (asForm) {
      FinishForm(info, pageDict, clip, stored, shareResources ? resources : CosNewNull());
    } else {
      // A copy: the page's own objects go with the work copy that holds them.
      PageMergeTakeStoredStream(info, NewStreamFromFlateBytes(PDDocGetCosDoc(info->targetDoc), stored,
                                                              CopyObjAsDirect(info->streamAttributes)));
    }
  } else {
    CopyPageContent(info, page, contents, renames);
    const ASInt32 depth = info->qDepth;
    if (asForm) {
      // The form's own content is closed inside the form.
      for (ASInt32 i = 0; i < depth; ++i) PageMergeWrite(info, "Q % Program was missing this\n");
      info->qDepth = 0;
      FinishForm(info, pageDict, clip, CosNewNull(), CosNewNull());
    }
  }
  TrackGroup(info, page, pageDict);
  PageMergeWrite(info, "\nEMC\n");
  const CosObj annots = CosDictGet(pageDict, atom.Annots);
  if (info->annotMode != kFieldsNone && CosObjGetType(annots) == CosArray && CosArrayLength(annots) > 0) {
    // Levels the page left open are closed first, so that the prefix's Q
    // ends the placement's own q and the annotations get the page's frame.
    for (; info->qDepth > 0; --info->qDepth) PageMergeWrite(info, "Q % Program was missing this\n");
    PageMergeWrite(info, prefix);
    FlattenPrintableAnnotsInImposition(info, page, info->annotMode);
  }
  PageMergeWrite(info, "Q\n");
  for (; info->qDepth > 0; --info->qDepth) PageMergeWrite(info, "Q % Program was missing this\n");
  PageMergeWrite(info, "\n");
  PageMergeWrite(info, "\nEMC\n");
  if (CosObjGetType(renames) == CosDict) CosObjDestroy(renames);
  renames = CosNewNull();
  const CosObj stampObj =
      CosNewString(PDDocGetCosDoc(info->targetDoc), false, stamp, static_cast<ASTArraySize>(std::strlen(stamp)));
  AddPageInfoToImpositionDict(info->impositionDict, id, stampObj, pageDict);
  info->placed.push_back(pageDict);
  ++info->nextPlacement;
  if (result != nullptr) {
    ZvCabPutAtom(result, "PageID", id);
    ZvCabPutStringCopy(result, "VELM_ImposeTime", stamp);
  }
  undo.Dismiss();
}
