// The memory file system (files by id, reads and writes at and past the end,
// refused ids, 64-bit overflow checks), documents and pages saved into
// memory, and preview pictures rendered with poppler.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <utility>

#include "host/api/HostErrorCodes.h"
#include "host/api/HostException.h"
#include "pdf/PdfAtoms.h"
#include "pdf/memfile/PdfMemFile.h"
#include "pdf/memfile/PdfPreview.h"
#include "pdf/memfile/cocoa/PdfPreviewImage.h"
#include "tests/pdf/PdfTestSupport.h"

namespace {

// Several tests call this in one process, so InitMemFileSystem has to succeed on repeated calls
// and hand back the handle registered under the name. The checks here are non-fatal: after a
// failure the test goes on with whatever handle it got.
ASFileSys MemFileSys() {
  ASFileSys fs = nullptr;
  EXPECT_TRUE(InitMemFileSystem(&fs));
  EXPECT_EQ(ASFileSysGetFileSysByName(ASAtomFromString("VELM_MemoryFileSys_v4")), fs);
  return fs;
}

// Owns one path and releases it through the file system that made it. A null path is skipped, so a
// failed conversion can be held too. Build holders in place, because a copy would release the same
// path twice.
struct PathHolder {
  ASFileSys fs;
  ASPathName path;
  ~PathHolder() {
    if (path) ASFileSysReleasePath(fs, path);
  }
};

// Takes the length from the descriptor, so zero bytes inside the file are kept. The result is a
// copy and stays usable once the descriptor is gone.
std::string Bytes(const SPDFMemDesc* desc) {
  return std::string(PDFMemDescGetData(desc), static_cast<std::size_t>(PDFMemDescGetDataLength(desc)));
}

// The temporary stream closes at the end of the statement, so the file is complete on disk before
// a checking tool opens it by path.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(MemoryFile, ReadsAndWritesAtAndPastTheEnd) {
  ASFileSys fs = MemFileSys();
  PDFMemDescPtr desc(NewPDFMemDesc(4));
  // The path is made from the descriptor's text form, so the id in that text is the link between
  // the open file and desc. Declared after desc, the holder is destroyed first.
  PathHolder path{fs, ASFileSysPathFromDIPath(fs, PDFMemDescPathText(desc.get()).c_str(), nullptr)};
  ASSERT_NE(path.path, nullptr);
  ASFile file = nullptr;
  ASSERT_EQ(ASFileSysOpenFile(fs, path.path, ASFILE_READ | ASFILE_WRITE, &file), 0);

  EXPECT_EQ(ASFileWrite(file, "hello", 5), 5u);  // grows past the initial 4 bytes
  EXPECT_EQ(ASFileGetEOF(file), 5);
  char buffer[64] = {};
  ASFileSetPos(file, 5);
  EXPECT_EQ(ASFileRead(file, buffer, 10), 0u);  // at the end: nothing
  // Moving past the end is allowed and changes neither the length nor the data; only a write there
  // extends the file.
  ASFileSetPos(file, 100);
  EXPECT_EQ(ASFileRead(file, buffer, 10), 0u);  // past the end: nothing
  EXPECT_EQ(ASFileGetPos(file), 100);
  EXPECT_EQ(ASFileGetEOF(file), 5);

  // The length is 5 and the position 8, so bytes 5 to 7 become the gap, X and Y land at 8 and 9,
  // and the new end is 10.
  ASFileSetPos(file, 8);
  EXPECT_EQ(ASFileWrite(file, "XY", 2), 2u);  // past the end: extends, the gap reads as zeros
  EXPECT_EQ(ASFileGetEOF(file), 10);
  ASFileSetPos(file, 2);
  EXPECT_EQ(ASFileWrite(file, "L", 1), 1u);  // inside: the length stays the highest end written
  EXPECT_EQ(ASFileGetEOF(file), 10);
  // From position 3 to the end at 10 there are 7 bytes, so a request for 40 is cut to 7 without an
  // error.
  ASFileSetPos(file, 3);
  EXPECT_EQ(ASFileRead(file, buffer, 40), 7u);  // only what lies before the end
  // The expected string is given its length of 10, since without it the literal would stop at the
  // first zero, after "heLlo".
  EXPECT_EQ(Bytes(desc.get()), std::string("heLlo\0\0\0XY", 10));

  ASFileSetEOF(file, 3);
  EXPECT_EQ(ASFileGetEOF(file), 3);
  EXPECT_EQ(ASFileClose(file), 0);
  EXPECT_EQ(Bytes(desc.get()), "heL");  // the file outlives the open file
}

TEST(MemoryFile, ReadOnlyFilesRefuseWritesAndCreation) {
  ASFileSys fs = MemFileSys();
  PDFMemDescPtr desc(NewPDFMemDesc(0));
  // Has to be cleared before the opens below, which are judged against it.
  desc->writable = false;
  PathHolder path{fs, ASFileSysPathFromDIPath(fs, PDFMemDescPathText(desc.get()).c_str(), nullptr)};
  ASFile file = nullptr;
  // The whole error is kept because only its code part is compared: 1 for opening to write, 2 for
  // asking to create. A refused open leaves the file pointer null.
  const ASErrorCode write = ASFileSysOpenFile(fs, path.path, ASFILE_READ | ASFILE_WRITE, &file);
  EXPECT_EQ(ErrGetCode(write), 1);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(ErrGetCode(ASFileSysOpenFile(fs, path.path, ASFILE_READ | ASFILE_CREATE, &file)), 2);
  // The same path opens for reading alone, so the refusals above come from the requested mode and
  // not from the path.
  ASSERT_EQ(ASFileSysOpenFile(fs, path.path, ASFILE_READ, &file), 0);
  // At the ASFile level a refused write or resize arrives as an exception. The file system's own
  // procedures, called directly in SizesAreCheckedForOverflow, return or fill in an error code
  // instead.
  EXPECT_THROW(ASFileWrite(file, "x", 1), HostException);
  EXPECT_THROW(ASFileSetEOF(file, 10), HostException);
  EXPECT_EQ(PDFMemDescGetDataLength(desc.get()), 0u);
  ASFileClose(file);
  EXPECT_NE(ASFileSysRemoveFile(fs, path.path), 0);
}

TEST(MemoryFile, PathsNameFilesByIdAndRefuseUnknownOrStaleIds) {
  ASFileSys fs = MemFileSys();
  PDFMemDescPtr desc(NewPDFMemDesc(0));
  const std::string text = PDFMemDescPathText(desc.get());
  EXPECT_EQ(text, "/MEMX/" + std::to_string(desc->id));
  EXPECT_EQ(PDFMemDescFromId(desc->id), desc.get());

  PathHolder path{fs, ASFileSysPathFromDIPath(fs, text.c_str(), nullptr)};
  ASSERT_NE(path.path, nullptr);
  // The returned text belongs to the caller. It is parsed once more for the second holder and only
  // then freed with ASfree.
  char* back = ASFileSysDIPathFromPath(fs, path.path, nullptr);
  EXPECT_STREQ(back, text.c_str());
  PathHolder again{fs, ASFileSysPathFromDIPath(fs, back, nullptr)};
  ASfree(back);
  PathHolder copy{fs, ASFileSysCopyPathName(fs, path.path)};
  // Sameness has to hold for a path parsed again from text as well as for a direct copy.
  EXPECT_TRUE(fs->isSameFile(path.path, again.path));
  EXPECT_TRUE(fs->isSameFile(path.path, copy.path));

  // Ten bytes hold nine characters and the terminating zero, which "Unnamed m" fills exactly.
  char name[10];
  EXPECT_EQ(ASFileSysGetNameFromPath(fs, path.path, name, sizeof name), 0);
  EXPECT_STREQ(name, "Unnamed m");
  EXPECT_EQ(fs->getStorageFreeSpace(path.path), 0x7FFFFFF);
  EXPECT_EQ(ASFileSysGetTempPathName(fs, path.path), nullptr);

  testing::internal::CaptureStderr();
  // The refused forms are an empty id, a trailing letter, a sign, a hexadecimal prefix, a foreign
  // prefix and a number too large for 64 bits. 99999999999 is well formed but names no file; it
  // exceeds 32 bits, so a narrower parse could wrap it onto a live id.
  for (const char* bad : {"/MEMX/", "/MEMX/12x", "/MEMX/-1", "/MEMX/99999999999", "/MEMX/0x10", "/other/1",
                          "/MEMX/999999999999999999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ASFileSysPathFromDIPath(fs, bad, nullptr), nullptr);
  }
  // One search covers the whole loop, so it shows that the message was written at least once, not
  // once per path. Reading the capture also ends it, which googletest requires before another
  // capture of stderr starts.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Internal error, MemASFileSysPathFromDIPathProc"),
            std::string::npos);

  // A stale id: the path made before the file went no longer opens, and a
  // file opened before fails its reads.
  ASFile file = nullptr;
  ASSERT_EQ(ASFileSysOpenFile(fs, path.path, ASFILE_READ, &file), 0);
  // Saved first, because desc is null after the reset and its id could no longer be read.
  const ASUns64 id = desc->id;
  desc.reset();
  EXPECT_EQ(PDFMemDescFromId(id), nullptr);
  char buffer[4];
  EXPECT_THROW(ASFileRead(file, buffer, 4), HostException);
  // The open file and the path are separate from the descriptor and must still be closed and
  // released after it has gone.
  ASFileClose(file);
  EXPECT_NE(ASFileSysOpenFile(fs, path.path, ASFILE_READ, &file), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ASFileSysPathFromDIPath(fs, text.c_str(), nullptr), nullptr);
  testing::internal::GetCapturedStderr();
}

TEST(MemoryFile, DestroyingTwiceAndForeignPathsAreReportedAndLeftAlone) {
  // Held as a raw pointer because the test destroys it by hand; an owning PDFMemDescPtr would
  // destroy it once more at the end of the scope.
  SPDFMemDesc* desc = NewPDFMemDesc(0);
  DestroyPDFMemDesc(desc);
  testing::internal::CaptureStderr();
  DestroyPDFMemDesc(desc);  // only compared with the registry, never read
  // A descriptor on the stack that NewPDFMemDesc did not make. Freeing it would corrupt memory, so
  // being absent from the registry has to be enough to refuse it.
  SPDFMemDesc local;
  DestroyPDFMemDesc(&local);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Internal error, DestroyPDFMemDesc"), std::string::npos);

  ASFileSys fs = MemFileSys();
  int notAPath = 0;
  testing::internal::CaptureStderr();
  fs->disposePathName(reinterpret_cast<ASPathName>(&notAPath));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("MemASFileSysDisposePathNameProc"), std::string::npos);
}

TEST(MemoryFile, SizesAreCheckedForOverflow) {
  ASFileSys fs = MemFileSys();
  PDFMemDescPtr desc(NewPDFMemDesc(0));
  PathHolder path{fs, ASFileSysPathFromDIPath(fs, PDFMemDescPathText(desc.get()).c_str(), nullptr)};
  ASFileSysItem item = nullptr;
  // Opened through the file system's own table, so that size, count and the error pointer reach
  // its procedures unchanged. The item must be closed through the same table.
  ASSERT_EQ(fs->open(path.path, ASFILE_READ | ASFILE_WRITE, &item), 0);
  ASErrorCode error = 0;
  const char data[4] = {1, 2, 3, 4};
  // Half the range plus one: doubled, it wraps to exactly 0, so an unchecked product would pass
  // for an empty write.
  const ASSize_t huge = std::numeric_limits<ASSize_t>::max() / 2 + 1;
  EXPECT_EQ(fs->write(data, huge, 2, item, &error), 0u);  // size * count overflows
  EXPECT_NE(error, 0);
  // Cleared so that a nonzero value after the next write can only come from that write.
  error = 0;
  // The position 2^63 - 1 is accepted even though the file is empty. Adding the 2^63 + 1 bytes of
  // the next write gives 2^64, which would wrap to 0 and look like a tiny file.
  EXPECT_EQ(fs->setPos(item, std::numeric_limits<ASInt64>::max()), 0);
  // position + bytes beyond 2^64: refused before anything is read or allocated, not wrapped.
  EXPECT_EQ(fs->write(data, 1, static_cast<ASSize_t>(std::numeric_limits<ASInt64>::max()) + 2, item, &error), 0u);
  EXPECT_NE(error, 0);
  EXPECT_NE(fs->setPos(item, -1), 0);
  EXPECT_NE(fs->setEof(item, -1), 0);
  // The null buffer means the call has to give up before it copies anything.
  EXPECT_EQ(fs->read(nullptr, huge, 2, item, &error), 0u);
  EXPECT_EQ(PDFMemDescGetDataLength(desc.get()), 0u);
  fs->close(item);
}

TEST(MemoryFile, PageCopiedToMemoryWithCropRectangle) {
  const std::string folder = TestFolder("memfile_copy");
  FixturePage a, b;
  a.contents = {"0 0 1 rg 10 10 100 100 re f"};
  b.contents = {"BT /F1 24 Tf 72 700 Td (Second) Tj ET"};
  DocPtr doc = OpenPdf(MakeFixturePdf(folder + "/source.pdf", {a, b}));
  // The order is left, top, right, bottom in 16.16 fixed point. The area is 250 wide and 150 high,
  // and the text of the second page, placed at 72, 700, starts inside it.
  const ASFixedRect rect{50 * fixedOne, 750 * fixedOne, 300 * fixedOne, 600 * fixedOne};

  // Pages count from 0, so 1 picks the page that says "Second".
  PDFMemDescPtr mem(PDDocCopyPageToMemory(doc.get(), 1, &rect, true, 100));
  ASSERT_GT(PDFMemDescGetDataLength(mem.get()), 100u);
  const std::string out = folder + "/copy.pdf";
  WriteFile(out, Bytes(mem.get()));
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_NE(PdfText(out).find("Second"), std::string::npos);
  // The rectangle is written as left, bottom, width, height: 300 - 50 = 250 and 750 - 600 = 150.
  // "1 g" makes the fill white, and q and Q keep that colour from leaking into the page's own
  // content.
  EXPECT_NE(PageContentText(out, 1).find("q 50.00 600.00 250.00 150.00 re 1 g f Q"), std::string::npos);

  DocPtr copy = OpenPdf(out);
  ASSERT_EQ(PDDocGetNumPages(copy.get()), 1);
  // Declared after copy, so the page is released before its document closes.
  PagePtr page(PDDocAcquirePage(copy.get(), 0));
  ASFixedRect crop{};
  PDPageGetCropBox(page.get(), &crop);
  EXPECT_EQ(crop.left, rect.left);
  EXPECT_EQ(crop.bottom, rect.bottom);
  EXPECT_EQ(crop.right, rect.right);
  EXPECT_EQ(crop.top, rect.top);
  // The source is unchanged.
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 2);
}

TEST(MemoryFile, DocumentSavedToMemoryIsAWholePdf) {
  const std::string folder = TestFolder("memfile_save");
  FixturePage a;
  a.contents = {"1 0 0 rg 0 0 50 50 re f"};
  DocPtr doc = OpenPdf(MakeFixturePdf(folder + "/source.pdf", {a, a, a}));
  PDFMemDescPtr mem(PDDocSaveToMemory(doc.get(), 0, 0));
  WriteFile(folder + "/saved.pdf", Bytes(mem.get()));
  EXPECT_TRUE(QpdfCheck(folder + "/saved.pdf"));
  // Saved as a copy: the document stays bound to its file.
  EXPECT_EQ(ASFileGetFileSys(PDDocGetFile(doc.get())), ASGetDefaultFileSys());
}

// Compares exactly, opaque alpha included, so a single blended edge pixel fails; the fixtures
// therefore paint right to the borders. An image without pixels passes, so a size or null check
// beside it is what catches a failed rendering.
bool AllPixels(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != colour) return false;
  return true;
}

TEST(PdfPreview, ContentStreamRendersAsSolidRedSquare) {
  CosObj stream = PDFCtlNewStreamFromText("1 0 0 rg 0 0 50 50 re f", -1);
  PDFMemDescPtr picture(PDFCtlMakePictureFromCosObj(stream, 50, 50));
  // At 72 dots per inch one point becomes one pixel, so a 50 by 50 picture gives 50 by 50 pixels.
  const QImage image = RenderPDFBytesToImage(PDFMemDescGetData(picture.get()),
                                             static_cast<std::size_t>(PDFMemDescGetDataLength(picture.get())), 72);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 50);
  EXPECT_EQ(image.height(), 50);
  EXPECT_TRUE(AllPixels(image, qRgb(255, 0, 0)));
  CosObjDestroy(stream);
  EXPECT_TRUE(RenderPDFBytesToImage("not a pdf", 9, 72).isNull());
}

TEST(PdfPreview, RecentPicturesComeBackOnlyForTheSameBytesSizeAndRatio) {
  // The recent pictures outlive a single test, so they are dropped at the start and again at the
  // end.
  ForgetRecentPictures();
  auto pictureBytes = [](const char* content) {
    CosObj stream = PDFCtlNewStreamFromText(content, -1);
    PDFMemDescPtr picture(PDFCtlMakePictureFromCosObj(stream, 40, 40));
    // The stream goes before the picture's bytes are read, so the picture must not depend on it.
    CosObjDestroy(stream);
    return Bytes(picture.get());
  };
  const std::string red = pictureBytes("1 0 0 rg 0 0 40 40 re f");
  const std::string blue = pictureBytes("0 0 1 rg 0 0 40 40 re f");
  auto render = [](const std::string& bytes, int size, double ratio) {
    return RenderPDFBytesToFitRecent(bytes.data(), bytes.size(), size, size, ratio);
  };
  const QImage first = render(red, 40, 1);
  EXPECT_TRUE(AllPixels(first, qRgb(255, 0, 0)));
  // Copies of a QImage share one cache key while a new rendering gets another. Equal keys
  // therefore prove reuse, which equal pixels would not.
  EXPECT_EQ(render(red, 40, 1).cacheKey(), first.cacheKey()) << "the same picture is not rendered again";

  // Other bytes, another size or another ratio each give their own picture.
  const struct {
    const std::string* bytes;
    int size;
    double ratio;
    QSize pixels;
    QRgb colour;
  } cases[] = {
      {&blue, 40, 1, {40, 40}, qRgb(0, 0, 255)},
      {&red, 20, 1, {20, 20}, qRgb(255, 0, 0)},
      {&red, 40, 2, {80, 80}, qRgb(255, 0, 0)},
  };
  // The ratio multiplies the pixels, not the requested size: 40 at ratio 2 gives 80 by 80.
  for (const auto& c : cases) {
    const QImage image = render(*c.bytes, c.size, c.ratio);
    EXPECT_NE(image.cacheKey(), first.cacheKey());
    EXPECT_EQ(image.size(), c.pixels);
    EXPECT_TRUE(AllPixels(image, c.colour));
  }
  // Three other pictures have been rendered since, so the store must keep at least four before it
  // drops the first.
  EXPECT_EQ(render(red, 40, 1).cacheKey(), first.cacheKey());
  // The same picture saved at another time differs only in the trailer's
  // file identifier: it is the same picture.
  std::string later = red;
  // Searched from the back because the trailer stands at the end of the file. The pattern has 6
  // characters, so id + 6 is the first digit of the identifier. Swapping one digit for another
  // keeps the length, and with it the file's byte offsets.
  const std::size_t id = later.rfind("/ID [<");
  ASSERT_NE(id, std::string::npos);
  later[id + 6] = later[id + 6] == '0' ? '1' : '0';
  EXPECT_EQ(render(later, 40, 1).cacheKey(), first.cacheKey());
  // Bytes that are no PDF give no picture, also the second time.
  EXPECT_TRUE(render("not a pdf", 40, 1).isNull());
  EXPECT_TRUE(render("not a pdf", 40, 1).isNull());

  // Forgotten, the picture is rendered anew, alike.
  ForgetRecentPictures();
  const QImage again = render(red, 40, 1);
  // The key differs because the image is new, while == on QImage compares the contents.
  EXPECT_NE(again.cacheKey(), first.cacheKey());
  EXPECT_EQ(again, first);
  ForgetRecentPictures();
}

// Holds only the latest picture, with a count of all sink calls since the last reset. It is global
// because the sink is a plain function, so each test that uses it clears it first.
struct CapturedPicture {
  int calls = 0;
  std::string bytes;
};
CapturedPicture gCaptured;

// Copies the bytes so that they can be rendered after the call has returned. Window and element
// are ignored, so a test must look at one picture before causing the next.
void CaptureSink(SMacDialogInfo*, ASInt16, const char* bytes, ASUns64 length) {
  ++gCaptured.calls;
  gCaptured.bytes.assign(bytes, static_cast<std::size_t>(length));
}

QImage CapturedImage() { return RenderPDFBytesToImage(gCaptured.bytes.data(), gCaptured.bytes.size(), 72); }

TEST(PdfPreview, RecordsMakePicturesForTheirElements) {
  gCaptured = {};
  SetPDFCtlImageSink(CaptureSink);
  // Not a real dialog, only an address that tells this window's records apart; the tests here do
  // not read through it. Each test uses a different value.
  auto* window = reinterpret_cast<SMacDialogInfo*>(0x1000);
  // Records are counted across all windows, so later checks compare with this starting value.
  const std::size_t before = PDFCtlRecordCount();

  // A colour swatch: the stream is drawn at the stored size.
  PDFCtlSetDrawMode(window, 1, 2, 40, 20);
  PDFCtlSetStream(window, 1, "0 0 1 rg 0 0 40 20 re f", -1);
  // Setting the draw mode and then the stream gives one picture in all, so the mode alone sends
  // nothing.
  EXPECT_EQ(gCaptured.calls, 1);
  QImage image = CapturedImage();
  EXPECT_EQ(image.size(), QSize(40, 20));
  EXPECT_TRUE(AllPixels(image, qRgb(0, 0, 255)));

  // " " draws an empty picture of width x height.
  PDFCtlSetStream(window, 1, " ", -1);
  image = CapturedImage();
  EXPECT_EQ(image.size(), QSize(40, 20));
  EXPECT_TRUE(AllPixels(image, qRgb(255, 255, 255)));

  // An object with a BBox is drawn at its BBox's size whatever size was set;
  // a negative width takes the size from it.
  CosObj form = PDFCtlNewStreamFromText("0 g 0 0 30 10 re f", -1);
  // The array and its numbers are direct objects created in the stream's own document, since Cos
  // objects of different documents cannot be mixed.
  CosObj bbox = CosNewArray(CosObjGetDoc(form), false, 4);
  // Fills in [0 0 30 10]: the first two entries are 0, index 2 is 30 and index 3 is 10.
  for (int i = 0; i < 4; ++i)
    CosArrayPut(bbox, i, CosNewInteger(CosObjGetDoc(form), false, i < 2 ? 0 : (i == 2 ? 30 : 10)));
  CosDictPut(CosStreamDict(form), ASAtomFromString("BBox"), bbox);
  PDFCtlSetDrawMode(window, 2, 2, -1, -1);
  PDFCtlSetCosObj(window, 2, form, true);
  PDFCtlChanged(window, 2);
  image = CapturedImage();
  EXPECT_EQ(image.size(), QSize(30, 10));
  EXPECT_TRUE(AllPixels(image, qRgb(0, 0, 0)));
  // Element 1 was set twice and element 2 once, yet only two records were added: there is one for
  // each element.
  EXPECT_EQ(PDFCtlRecordCount(), before + 2);

  // Without a BBox or a size of its own, the picture still has an area.
  PDFCtlSetDrawMode(window, 3, 2, -1, -1);
  PDFCtlSetCosObj(window, 3, PDFCtlNewStreamFromText(" ", -1), true);
  PDFCtlChanged(window, 3);
  EXPECT_EQ(CapturedImage().size(), QSize(1, 1));
  RemovePDFCtl(window, 3);

  // Unknown ids do nothing; the close event forgets the window's records.
  RemovePDFCtl(window, 77);
  EXPECT_EQ(PDFCtlRecordCount(), before + 2);
  // Elements 1 and 2 still have records at this point, so the fall from before + 2 to before
  // happens within these three calls.
  EXPECT_EQ(PDFCtlDialogProc(window, 1, 0, 0), 1);
  EXPECT_EQ(PDFCtlDialogProc(window, 2, 0, 0), 0);
  EXPECT_EQ(PDFCtlDialogProc(window, 3, 0, 0), 0);
  EXPECT_EQ(PDFCtlRecordCount(), before);
  // The sink stays installed for the whole process, so it is taken out before other tests run.
  SetPDFCtlImageSink(nullptr);
}

TEST(PdfPreview, APictureOfATextIsMadeOnceForEachTextAndSize) {
  gCaptured = {};
  SetPDFCtlImageSink(CaptureSink);
  auto* window = reinterpret_cast<SMacDialogInfo*>(0x3000);
  // Sets the size before the text, because setting the text is what sends the picture. If nothing
  // were sent, the bytes of the previous picture would be returned.
  auto show = [&](ASInt16 id, const char* text, int width, int height) {
    PDFCtlSetDrawMode(window, id, 2, width, height);
    PDFCtlSetStream(window, id, text, -1);
    return gCaptured.bytes;
  };
  // Kept as bytes, because two separate saves may differ in their file identifier; identical bytes
  // from the second element therefore point to the same saved picture.
  const std::string red = show(1, "1 0 0 rg 0 0 40 20 re f", 40, 20);
  EXPECT_TRUE(AllPixels(CapturedImage(), qRgb(255, 0, 0)));
  // The same text and size in another element: the same picture.
  EXPECT_EQ(show(2, "1 0 0 rg 0 0 40 20 re f", 40, 20), red);
  // Another text, another size, or a text that only begins alike: its own.
  const struct {
    const char* text;
    int width, height;
    QSize size;
    QRgb colour;
  } cases[] = {
      {"0 1 0 rg 0 0 40 20 re f", 40, 20, {40, 20}, qRgb(0, 255, 0)},
      {"1 0 0 rg 0 0 40 20 re f", 30, 10, {30, 10}, qRgb(255, 0, 0)},
      {"1 0 0 rg 0 0 40 20 re f 0 0 1 rg 0 0 40 20 re f", 40, 20, {40, 20}, qRgb(0, 0, 255)},
  };
  // The third text begins exactly like the red one and then paints blue over it, so a comparison
  // that stopped at the common start would wrongly give red.
  for (const auto& c : cases) {
    EXPECT_NE(show(1, c.text, c.width, c.height), red) << c.text;
    const QImage image = CapturedImage();
    EXPECT_EQ(image.size(), c.size) << c.text;
    EXPECT_TRUE(AllPixels(image, c.colour)) << c.text;
  }
  // A record that shows an object after a text shows that object.
  CosObj form = PDFCtlNewStreamFromText("0 g 0 0 40 20 re f", -1);
  // Element 1 last showed a text, which must not be used again once an object is set.
  PDFCtlSetCosObj(window, 1, form, true);
  PDFCtlChanged(window, 1);
  EXPECT_TRUE(AllPixels(CapturedImage(), qRgb(0, 0, 0)));
  // -1 in place of an element id clears the window's records, here those of elements 1 and 2.
  RemovePDFCtl(window, -1);
  SetPDFCtlImageSink(nullptr);
}

TEST(PdfPreview, PageWithRectangleShowsOnlyThatRectangle) {
  gCaptured = {};
  SetPDFCtlImageSink(CaptureSink);
  const std::string folder = TestFolder("preview_page");
  FixturePage a;
  a.contents = {"0 1 0 rg 100 100 200 200 re f"};
  DocPtr doc = OpenPdf(MakeFixturePdf(folder + "/source.pdf", {a}));
  auto* window = reinterpret_cast<SMacDialogInfo*>(0x2000);
  // An area 100 by 100 that lies wholly inside the green square, which spans 100 to 300 both ways.
  // A picture taken from the page's corner instead would come out white.
  const ASFixedRect rect{150 * fixedOne, 250 * fixedOne, 250 * fixedOne, 150 * fixedOne};
  PDFCtlSetPDPageWithRect(window, 5, doc.get(), 0, &rect, 0, 0);
  PDFCtlChanged(window, 5);
  // Setting the page and announcing the change together send exactly one picture.
  ASSERT_EQ(gCaptured.calls, 1);
  const QImage image = CapturedImage();
  EXPECT_EQ(image.size(), QSize(100, 100));
  EXPECT_TRUE(AllPixels(image, qRgb(0, 255, 0)));
  RemovePDFCtl(window, -1);  // releases the page before the document closes
  SetPDFCtlImageSink(nullptr);
}

TEST(PdfPreview, AnonymousDocumentsNameThePreviewFonts) {
  InitGlobalAtomTable();
  // Filled in by the call below. The dictionary belongs to the new document and is valid only
  // while doc is open.
  CosObj resources{};
  DocPtr doc(CreateAnonDocNonshared(&resources));
  EXPECT_TRUE(CosObjIsIndirect(resources));
  CosObj fonts = CosDictGet(resources, ASAtomFromString("Font"));
  const std::pair<const char*, const char*> kFonts[] = {{"H", "Helvetica"},
                                                        {"HB", "Helvetica-Bold"},
                                                        {"HI", "Helvetica-Oblique"},
                                                        {"T", "Times-Roman"},
                                                        {"C", "Courier"}};
  // Each key is the name a content stream uses to select the font, as in "/HB 12 Tf" for
  // Helvetica-Bold, so a changed key would leave such streams without their font.
  for (const auto& [key, name] : kFonts) {
    SCOPED_TRACE(key);
    CosObj font = CosDictGet(fonts, ASAtomFromString(key));
    EXPECT_EQ(CosObjGetType(font), CosDict);
    EXPECT_STREQ(ASAtomGetString(CosNameValue(CosDictGet(font, ASAtomFromString("BaseFont")))), name);
    EXPECT_STREQ(ASAtomGetString(CosNameValue(CosDictGet(font, ASAtomFromString("Subtype")))), "Type1");
    // The encoding decides how the bytes of a shown string map to characters, so text above ASCII
    // has to be supplied in MacRoman.
    EXPECT_STREQ(ASAtomGetString(CosNameValue(CosDictGet(font, ASAtomFromString("Encoding")))), "MacRomanEncoding");
  }
  EXPECT_EQ(CosArrayLength(CosDictGet(resources, ASAtomFromString("ProcSet"))), 2u);
}

}  // namespace
