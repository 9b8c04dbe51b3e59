// Helpers of the engine tests.
#include "EngineTestSupport.h"

#include "pdf/DateStamps.h"
#include "pdf/PdfAtoms.h"

// Replaces the engine's clock with a constant one and reads page contents back as plain strings,
// so that tests can compare exact text. Page reading goes from the page dictionary to its content
// streams, and decoded and stored reads share one loop that differs only in the mode the stream is
// opened with.
std::string UseFixedClock() {
  SetTimeStampClock([]() -> std::time_t { return 1700000000; });
  char stamp[50];
  GetAcrobatTimeStamp(stamp, sizeof stamp);
  return stamp;
}

namespace {

std::string StreamBytes(CosObj stream, CosStreamOpenMode mode) {
  ASStm stm = CosStreamOpenStm(stream, mode);
  std::string all;
  char block[4096];
  for (ASTArraySize n; (n = ASStmRead(block, 1, sizeof block, stm)) > 0;) all.append(block, n);
  ASStmClose(stm);
  return all;
}

}  // namespace

std::string StreamText(CosObj stream) { return StreamBytes(stream, cosOpenFiltered); }

std::string StoredBytes(CosObj stream) { return StreamBytes(stream, cosOpenRaw); }

std::string PageContents(PDDoc doc, ASInt32 index) {
  // The atom table must be filled before atom.Contents is used as a key.
  InitGlobalAtomTable();
  PagePtr page(PDDocAcquirePage(doc, index));
  const CosObj contents = CosDictGet(PDPageGetCosObj(page.get()), atom.Contents);
  if (CosObjGetType(contents) == CosStream) return StreamText(contents);
  std::string all;
  // Contents that are neither a stream nor an array give an empty string.
  if (CosObjGetType(contents) == CosArray)
    for (ASTArraySize i = 0; i < CosArrayLength(contents); ++i) all += StreamText(CosArrayGet(contents, i));
  return all;
}

std::vector<std::string> AllPageContents(PDDoc doc) {
  std::vector<std::string> all;
  for (ASInt32 i = 0; i < PDDocGetNumPages(doc); ++i) all.push_back(PageContents(doc, i));
  return all;
}

void CloseAllWindows() {
  while (AVDoc view = AVAppGetActiveDoc()) AVDocClose(view, true);
}
