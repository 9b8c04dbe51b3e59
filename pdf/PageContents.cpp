// Page contents: replacement, prefixes and form XObject wrapping.
#include "pdf/PageContents.h"

#include "core/mfutil/MfContentsStreamer.h"
#include "pdf/CosCopy.h"
#include "pdf/PdfAtoms.h"
#include "pdf/ResourceAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/docutil/DocUtilities.h"

// Replaces a page's contents, puts streams before or after them, and turns a whole page into a
// form XObject that the page then draws. AddContents holds the rules for each kind of contents,
// and its callers supply the stream through a callback. For wrapping, PrepareFormXObjectFromPage
// must run before ReplacePageWithXObjectReference, because the form is built from the resources
// and contents that the second step replaces. The value 1 in this setting makes
// FixedPagePositionSensitiveInfo leave pages alone.
ASInt32 gImpositionUseFormXObjects = 0;

namespace {

// Closes the stream at the end of its scope, also when an error passes through. In the functions
// below that is after CosNewStream has returned, so the data can still be read during that call.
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
  // The contents are set before the notice goes out, so whoever reacts to it finds the new ones.
  PDPageSetCosContents(page, contents);
  PDPageNotifyContentsDidChange(page);
}

void InstallEditedPageContents(PDPage page, CosObj stream) {
  // The array is made in the stream's own document, which must also be the page's.
  const CosObj array = CosNewArray(CosObjGetDoc(stream), false, 1);
  CosArrayPut(array, 0, stream);
  ZvPDPageReplaceCosContents(page, array);
}

namespace {

// Puts the stream makeStream answers in front of the page's contents, or
// after them with atEnd (see PrefixPageContents); it is asked for only when
// the contents take one.
template <class MakeStream>
void AddContents(PDPage page, bool atEnd, MakeStream makeStream) {
  InitGlobalAtomTable();
  const CosObj pageDict = PDPageGetCosObj(page);
  const CosDoc doc = CosObjGetDoc(pageDict);
  const CosObj contents = CosDictGet(pageDict, atom.Contents);
  switch (CosObjGetType(contents)) {
    // A single stream becomes an array of two: existing contents S and an added stream P give [P
    // S], or [S P] with atEnd.
    case CosStream: {
      const CosObj added = makeStream(doc);
      const CosObj array = CosNewArray(doc, false, 2);
      CosArrayPut(array, atEnd ? 1 : 0, added);
      CosArrayPut(array, atEnd ? 0 : 1, contents);
      CosDictPut(pageDict, atom.Contents, array);
      break;
    }
    case CosArray: {
      const CosObj added = makeStream(doc);
      CosObj array = contents;
      // An indirect array may be shared with other pages, and inserting into it would change them
      // too. This page gets its own direct copy; an array that is already direct is changed in
      // place.
      if (CosObjIsIndirect(array)) {
        array = CopyObjAsDirect(array);
        CosDictPut(pageDict, atom.Contents, array);
      }
      // The current length as the index means behind the last element; 0 moves all existing
      // streams back by one.
      CosArrayInsert(array, atEnd ? CosArrayLength(array) : 0, added);
      break;
    }
    // A page without contents takes the new stream directly, with no array around it.
    case CosNull: CosDictPut(pageDict, atom.Contents, makeStream(doc)); break;
    default: break;  // contents of another kind are left alone
  }
}

}  // namespace

void PrefixPageContents(PDPage page, const std::string& text) {
  AddContents(page, false, [&](CosDoc doc) { return NewPlainStream(doc, text, CosNewNull()); });
}

void PrefixPageContentsWithStream(PDPage page, CosObj prefix) {
  // The caller's stream is used as it is, without a copy, so it must belong to the page's
  // document. One stream can serve as the prefix of several pages.
  AddContents(page, false, [&](CosDoc) { return prefix; });
}

void AppendPageContents(PDPage page, const std::string& text) {
  AddContents(page, true, [&](CosDoc doc) { return NewPlainStream(doc, text, CosNewNull()); });
}

bool PageHasPatterns(PDPage page) {
  InitGlobalAtomTable();
  // Tests for a dictionary, not for entries in it, so an empty pattern dictionary counts too.
  return CosObjGetType(ResourceCategory(OwnResources(PDPageGetCosObj(page)), atom.Pattern)) == CosDict;
}

// Finds the stream whose stored bytes can be taken over unchanged, or answers a null object.
// Contents must be one stream, alone or in an array of one, with FlateDecode as the single filter.
// A filter array such as [ASCII85Decode FlateDecode] fails because it has two elements.
CosObj SoleFlateContentStream(CosObj contents) {
  InitGlobalAtomTable();
  CosObj stream = contents;
  if (CosObjGetType(stream) == CosArray) {
    if (CosArrayLength(stream) != 1) return CosNewNull();
    stream = CosArrayGet(stream, 0);
  }
  if (CosObjGetType(stream) != CosStream) return CosNewNull();
  const CosObj dict = CosStreamDict(stream);
  CosObj filter = CosDictGet(dict, atom.Filter);
  if (CosObjGetType(filter) == CosArray) filter = CosArrayLength(filter) == 1 ? CosArrayGet(filter, 0) : CosNewNull();
  if (CosObjGetType(filter) != CosName || CosNameValue(filter) != atom.FlateDecode) return CosNewNull();
  CosObj parms = CosDictGet(dict, atom.DecodeParms);
  if (CosObjGetType(parms) == CosArray) parms = CosArrayLength(parms) == 1 ? CosArrayGet(parms, 0) : CosNewNull();
  // Decode parameters, such as a predictor, would be needed to read the bytes, and the new stream
  // is given none.
  if (CosObjGetType(parms) != CosNull) return CosNewNull();
  // A stream with this key keeps its data in an external file, so its own bytes are not the
  // contents.
  if (CosDictKnown(dict, atom.F)) return CosNewNull();
  return stream;
}

CosObj NewStreamFromFlateBytes(CosDoc doc, CosObj stream, CosObj attributes) {
  // Opened raw, the bytes arrive still compressed, so attributes must name the filter they were
  // stored with.
  StmCloser stored{CosStreamOpenStm(stream, cosOpenRaw)};
  return CosNewStream(doc, true, stored.stm, 0, true, attributes, CosNewNull(), kCosStreamToEnd);
}

CosObj PrepareFormXObjectFromPage(PDPage page, ASInt32 flags) {
  InitGlobalAtomTable();
  const CosObj pageDict = PDPageGetCosObj(page);
  const CosDoc doc = CosObjGetDoc(pageDict);
  // The resources the page draws with, inherited ones included.
  CosObj resources = FindInheritedPageObject(pageDict, atom.Resources);
  // A direct dictionary cannot sit in both the page and the form, so it is copied; an indirect one
  // can be referred to from both.
  if (CosObjGetType(resources) != CosNull) resources = CopyObjIfDirect(resources);
  // The bounding box: the crop box with bit 0, else the media box; the other
  // when the first is no array; a letter page when neither is.
  const ASAtom first = (flags & 1) != 0 ? atom.CropBox : atom.MediaBox;
  const ASAtom second = (flags & 1) != 0 ? atom.MediaBox : atom.CropBox;
  CosObj bbox = FindInheritedPageObject(pageDict, first);
  if (CosObjGetType(bbox) != CosArray) bbox = FindInheritedPageObject(pageDict, second);
  if (CosObjGetType(bbox) != CosArray && (flags & 1) != 0) bbox = FindInheritedPageObject(pageDict, atom.CropBox);
  bbox = CosObjGetType(bbox) == CosArray ? CopyObjAsDirect(bbox)
                                         : RectArray(doc, ASFixedRect{0, 792 * fixedOne, 612 * fixedOne, 0});
  // All content streams read as one decoded stream, stored Flate-compressed;
  // one stream compressed so already gives its stored bytes as they are.
  const CosObj attributes = CosNewDict(doc, false, 1);
  CosDictPut(attributes, atom.Filter, CosNewName(doc, false, atom.FlateDecode));
  const CosObj contents = CosDictGet(pageDict, atom.Contents);
  const CosObj sole = SoleFlateContentStream(contents);
  CosObj form;
  if (CosObjGetType(sole) == CosStream) {
    form = NewStreamFromFlateBytes(doc, sole, attributes);
  } else {
    // Declared before the stream that reads through it: locals are destroyed in reverse order, so
    // the stream closes while the streamer still exists.
    ContentsStreamerPtr streamer(NewContentsStreamer());
    StmCloser stm{ContentsStreamerMakeStm(streamer.get(), contents)};
    form = CosNewStream(doc, true, stm.stm, 0, false, attributes, CosNewNull(), kCosStreamToEnd);
  }
  const CosObj dict = CosStreamDict(form);
  CosDictPut(dict, atom.Type, CosNewName(doc, false, atom.XObject));
  CosDictPut(dict, atom.Subtype, CosNewName(doc, false, atom.Form));
  CosDictPut(dict, ASAtomFromString("FormType"), CosNewInteger(doc, false, 1));
  if (CosObjGetType(resources) != CosNull) CosDictPut(dict, atom.Resources, resources);
  const CosObj matrix = CosNewArray(doc, false, 6);
  // The identity matrix makes the form's space equal to the page's, so the contents draw where
  // they did before.
  const ASFixed identity[6] = {fixedOne, 0, 0, fixedOne, 0, 0};
  for (ASTArraySize i = 0; i < 6; ++i) CosArrayPut(matrix, i, CosNewFixed(doc, false, identity[i]));
  CosDictPut(dict, atom.Matrix, matrix);
  CosDictPut(dict, atom.BBox, bbox);
  return form;
}

void ReplacePageWithXObjectReference(PDPage page, CosObj form) {
  InitGlobalAtomTable();
  const CosObj pageDict = PDPageGetCosObj(page);
  const CosDoc doc = CosObjGetDoc(pageDict);
  const CosObj resources = CosNewDict(doc, true, 2);
  const CosObj procSet = ResourceCategory(OwnResources(form), atom.ProcSet);
  if (CosObjGetType(procSet) != CosNull) CosDictPut(resources, atom.ProcSet, CopyObjIfDirect(procSet));
  const CosObj xobjects = CosNewDict(doc, true, 1);
  CosDictPut(xobjects, ASAtomFromString("Frm"), form);
  CosDictPut(resources, atom.XObject, xobjects);
  // The page's former resources give way to a dictionary that offers the form. What the old
  // contents need is reached through the form's own resources.
  CosDictPut(pageDict, atom.Resources, resources);
  // The name drawn here must match the "Frm" key put into the XObject dictionary above.
  ZvPDPageReplaceCosContents(page, NewPlainStream(doc, "/Frm Do", CosNewNull()));
}

// In PDF a pattern is anchored to the space of the content stream it is used in, not to the matrix
// in force when it is painted. Inside a form it therefore moves with the form when the page's
// contents are placed elsewhere. True means that the page was rewritten. Flags of 0 take the media
// box as the bounding box, so contents outside the crop box are kept.
bool FixedPagePositionSensitiveInfo(PDPage page) {
  if (!PageHasPatterns(page) || gImpositionUseFormXObjects == 1) return false;
  ReplacePageWithXObjectReference(page, PrepareFormXObjectFromPage(page, 0));
  return true;
}
