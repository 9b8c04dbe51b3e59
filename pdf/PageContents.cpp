// Page contents: replacement, prefixes and form XObject wrapping.
#include "pdf/PageContents.h"

#include "core/mfutil/MfContentsStreamer.h"
#include "pdf/CosCopy.h"
#include "pdf/PdfAtoms.h"
#include "pdf/PageBoxes.h"

namespace {

ASInt32 gPlacePagesAsForms = 0;

struct StmCloser {
  ASStm stm;
  ~StmCloser() {
    if (stm != nullptr) ASStmClose(stm);
  }
};

// A new indirect, unfiltered stream in doc holding bytes, with the given
// dictionary (or none).
CosObj NewPlainStream(CosDoc doc, const std::string& bytes, CosObj dict) {
  StmCloser data{ASMemStmRdOpen(bytes.data(), bytes.size())};
  return CosNewStream(doc, true, data.stm, 0, false, dict, CosNewNull(), static_cast<ASInt32>(bytes.size()));
}

CosObj RectArray(CosDoc doc, const ASFixedRect& r) { return MakeRectObject(doc, r); }

}  // namespace

void ZvPDPageReplaceCosContents(PDPage page, CosObj contents) {
  PDPageSetCosContents(page, contents);
  PDPageNotifyContentsDidChange(page);
}

void InstallEditedPageContents(PDPage page, CosObj stream) {
  const CosObj array = CosNewArray(CosObjGetDoc(stream), false, 1);
  CosArrayPut(array, 0, stream);
  ZvPDPageReplaceCosContents(page, array);
}

void PrefixPageContents(PDPage page, const std::string& text) {
  InitGlobalAtomTable();
  const CosObj pageDict = PDPageGetCosObj(page);
  const CosDoc doc = CosObjGetDoc(pageDict);
  const CosObj contents = CosDictGet(pageDict, atom.Contents);
  switch (CosObjGetType(contents)) {
    case CosStream: {
      const CosObj prefix = NewPlainStream(doc, text, CosNewNull());
      const CosObj array = CosNewArray(doc, false, 2);
      CosArrayPut(array, 0, prefix);
      CosArrayPut(array, 1, contents);
      CosDictPut(pageDict, atom.Contents, array);
      break;
    }
    case CosArray: {
      const CosObj prefix = NewPlainStream(doc, text, CosNewNull());
      CosObj array = contents;
      if (CosObjIsIndirect(array)) {
        array = CopyObjAsDirect(array);
        CosDictPut(pageDict, atom.Contents, array);
      }
      CosArrayInsert(array, 0, prefix);
      break;
    }
    case CosNull:
      CosDictPut(pageDict, atom.Contents, NewPlainStream(doc, text, CosNewNull()));
      break;
    default:
      break;  // contents of another kind are left alone
  }
}

bool PageHasPatterns(PDPage page) {
  InitGlobalAtomTable();
  const CosObj resources = CosDictGet(PDPageGetCosObj(page), atom.Resources);
  return CosObjGetType(resources) == CosDict && CosObjGetType(CosDictGet(resources, atom.Pattern)) == CosDict;
}

CosObj PrepareFormXObjectFromPage(PDPage page, ASInt32 flags) {
  InitGlobalAtomTable();
  const CosObj pageDict = PDPageGetCosObj(page);
  const CosDoc doc = CosObjGetDoc(pageDict);
  // All content streams read as one.
  std::string bytes;
  {
    ContentsStreamerPtr streamer(NewContentsStreamer());
    StmCloser stm{ContentsStreamerMakeStm(streamer.get(), CosDictGet(pageDict, atom.Contents))};
    char block[16384];
    for (;;) {
      const ASTArraySize got = ASStmRead(block, 1, sizeof block, stm.stm);
      if (got == 0) break;
      bytes.append(block, got);
    }
  }
  ASFixedRect box{0, 792 * fixedOne, 612 * fixedOne, 0};
  ASFixedRect crop{}, media{};
  const bool hasCrop = PDPageGetBox(page, atom.CropBox, &crop);
  const bool hasMedia = PDPageGetBox(page, atom.MediaBox, &media);
  if ((flags & 1) != 0) {
    if (hasCrop) box = crop; else if (hasMedia) box = media;
  } else {
    if (hasMedia) box = media; else if (hasCrop) box = crop;
  }
  NormaliseRect(&box);
  const CosObj dict = CosNewDict(doc, false, 6);
  CosDictPut(dict, atom.Type, CosNewName(doc, false, atom.XObject));
  CosDictPut(dict, atom.Subtype, CosNewName(doc, false, atom.Form));
  CosDictPut(dict, atom.BBox, RectArray(doc, box));
  const CosObj matrix = CosNewArray(doc, false, 6);
  const ASInt32 identity[6] = {1, 0, 0, 1, 0, 0};
  for (ASTArraySize i = 0; i < 6; ++i) CosArrayPut(matrix, i, CosNewInteger(doc, false, identity[i]));
  CosDictPut(dict, atom.Matrix, matrix);
  const CosObj resources = PDPageGetCosResources(page);
  if (CosObjGetType(resources) == CosDict) CosDictPut(dict, atom.Resources, CopyObjIfDirect(resources));
  return NewPlainStream(doc, bytes, dict);
}

void ReplacePageWithXObjectReference(PDPage page, CosObj form) {
  InitGlobalAtomTable();
  const CosObj pageDict = PDPageGetCosObj(page);
  const CosDoc doc = CosObjGetDoc(pageDict);
  const CosObj resources = CosNewDict(doc, false, 1);
  const CosObj xobjects = CosNewDict(doc, false, 1);
  CosDictPut(xobjects, ASAtomFromString("Frm"), form);
  CosDictPut(resources, atom.XObject, xobjects);
  CosDictPut(pageDict, atom.Resources, resources);
  ZvPDPageReplaceCosContents(page, NewPlainStream(doc, "/Frm Do", CosNewNull()));
}

void SetPlacePagesAsFormXObjectsPreference(ASInt32 value) { gPlacePagesAsForms = value; }

bool FixedPagePositionSensitiveInfo(PDPage page) {
  if (!PageHasPatterns(page) || gPlacePagesAsForms == 1) return false;
  ReplacePageWithXObjectReference(page, PrepareFormXObjectFromPage(page, 0));
  return true;
}
