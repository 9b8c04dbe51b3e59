// Files, file systems, path names, streams and texts through the host calls,
// and documents saved into and opened from a file system a client
// registers (here one that keeps files in memory).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "PdfFixtures.h"

using namespace pdftest;

namespace {

// A small memory file system: paths are "/mem/NAME", files are strings.
namespace memfs {

// Keyed by the bare name without the "/mem/" prefix. Open handles point straight at the mapped
// strings. Adding entries to a std::map does not move existing ones, so those pointers stay good
// as files are created, but erasing an entry while it is open would leave its handle dangling.
std::map<std::string, std::string> gFiles;

struct Path {
  std::string name;
};
// One per open call: the position is private to the handle, while the string is shared by all
// handles opened on the same name.
struct Open {
  std::string* data;
  ASInt64 pos;
};

// The host sees path names only as opaque handles, so this pair of overloads converts in both
// directions without changing the pointer.
ASPathName P(Path* p) { return reinterpret_cast<ASPathName>(p); }
Path* P(ASPathName p) { return reinterpret_cast<Path*>(p); }

// Of the mode bits only ASFILE_CREATE matters, and only when the name is absent. An existing file
// is opened with its contents kept and the position at 0, not truncated.
ASErrorCode OpenProc(ASPathName path, ASUns16 mode, ASFileSysItem* file) {
  auto it = gFiles.find(P(path)->name);
  if (it == gFiles.end()) {
    if (!(mode & ASFILE_CREATE)) return ErrBuildCode(ErrAlways, ErrSysASFile, fileErrNotFound);
    it = gFiles.emplace(P(path)->name, std::string()).first;
  }
  *file = new Open{&it->second, 0};
  return 0;
}
// Frees the handle alone; the bytes stay in gFiles, which is how a saved document can be inspected
// and reopened later.
ASErrorCode CloseProc(ASFileSysItem f) {
  delete static_cast<Open*>(f);
  return 0;
}
// The position is not checked against the size: past the end, Read gives 0 bytes and Write first
// fills the gap with zeros.
ASErrorCode SetPos(ASFileSysItem f, ASInt64 pos) {
  static_cast<Open*>(f)->pos = pos;
  return 0;
}
ASErrorCode GetPos(ASFileSysItem f, ASInt64* pos) {
  *pos = static_cast<Open*>(f)->pos;
  return 0;
}
// Cuts the string or extends it with zero bytes; the handle's position is not moved.
ASErrorCode SetEof(ASFileSysItem f, ASInt64 eof) {
  static_cast<Open*>(f)->data->resize(static_cast<std::size_t>(eof));
  return 0;
}
ASErrorCode GetEof(ASFileSysItem f, ASInt64* eof) {
  *eof = static_cast<ASInt64>(static_cast<Open*>(f)->data->size());
  return 0;
}
ASSize_t Read(void* ptr, ASSize_t size, ASSize_t count, ASFileSysItem f, ASErrorCode*) {
  Open* o = static_cast<Open*>(f);
  const auto pos = static_cast<std::size_t>(o->pos);
  // The request is clipped to what is left, and the result counts bytes, not items: with 11 bytes
  // stored and the position at 6, asking for 16 gives 5.
  const std::size_t n = pos >= o->data->size() ? 0 : std::min(size * count, o->data->size() - pos);
  std::memcpy(ptr, o->data->data() + pos, n);
  o->pos += static_cast<ASInt64>(n);
  return n;
}
ASSize_t Write(const void* ptr, ASSize_t size, ASSize_t count, ASFileSysItem f, ASErrorCode*) {
  Open* o = static_cast<Open*>(f);
  const auto pos = static_cast<std::size_t>(o->pos);
  // Grows only when the write runs past the end, so an overwrite in the middle keeps the tail.
  // With 11 bytes and the position at 10, writing 4 makes the size 14.
  if (o->data->size() < pos + size * count) o->data->resize(pos + size * count);
  std::memcpy(o->data->data() + pos, ptr, size * count);
  o->pos += static_cast<ASInt64>(size * count);
  return size * count;
}
// A separate object, since each path is deleted on its own by Dispose.
ASPathName Copy(ASPathName p) { return P(new Path{*P(p)}); }
char* DIPath(ASPathName p, ASPathName) {
  const std::string text = "/mem/" + P(p)->name;
  // Allocated with ASmalloc because the caller releases such a string with ASfree; the extra byte
  // holds the terminator.
  char* out = static_cast<char*>(ASmalloc(text.size() + 1));
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}
ASPathName FromDIPath(const char* di, ASPathName) {
  // A path without the prefix is not this file system's and gives null. Otherwise the 5 bytes of
  // "/mem/" are skipped, so "/mem/one.pdf" becomes the key "one.pdf". The relative-to argument is
  // ignored.
  if (std::strncmp(di, "/mem/", 5) != 0) return nullptr;
  return P(new Path{di + 5});
}
void Dispose(ASPathName p) { delete P(p); }
ASAtom Name() { return ASAtomFromString("HostTestsMemoryFileSys"); }

ASFileSysRec Record() {
  // Zeroed first, so every callback not assigned below is null.
  ASFileSysRec rec{};
  rec.size = sizeof rec;
  rec.open = OpenProc;
  rec.close = CloseProc;
  rec.setPos = SetPos;
  rec.getPos = GetPos;
  rec.setEof = SetEof;
  rec.getEof = GetEof;
  rec.read = Read;
  rec.write = Write;
  rec.copyPathName = Copy;
  rec.diPathFromPath = DIPath;
  rec.pathFromDIPath = FromDIPath;
  rec.disposePathName = Dispose;
  rec.getFileSysName = Name;
  return rec;
}

}  // namespace memfs

}  // namespace

TEST(HostFiles, DefaultFileSystemPathsFilesAndStreams) {
  const std::string dir = ScratchDir("files");
  ASFileSys fs = ASGetDefaultFileSys();
  ASSERT_NE(fs, nullptr);
  EXPECT_NE(fs->acquirePlatformPath, nullptr);  // clients look at the record
  const std::string path = dir + "/a.bin";
  ASPathName p = ASFileSysCreatePathName(fs, A("POSIXPath"), path.c_str(), nullptr);
  ASFile file = nullptr;
  EXPECT_NE(ASFileSysOpenFile(fs, p, ASFILE_READ, &file), 0);  // missing
  ASSERT_EQ(ASFileSysOpenFile(fs, p, ASFILE_READ | ASFILE_WRITE | ASFILE_CREATE, &file), 0);
  ASStm out = ASFileStmWrOpen(file, 0);
  EXPECT_EQ(ASStmWrite("hello world", 1, 11, out), 11u);
  ASStmClose(out);
  EXPECT_EQ(ASFileGetEOF(file), 11);
  // Reading starts at the file's own position: from 6 of 11 bytes, 5 remain, although 16 are asked
  // for. The zeroed buffer terminates the text.
  ASFileSetPos(file, 6);
  ASStm in = ASFileStmRdOpen(file, 0);
  char buffer[16] = {};
  EXPECT_EQ(ASStmRead(buffer, 1, sizeof buffer, in), 5u);
  EXPECT_STREQ(buffer, "world");
  ASStmClose(in);
  EXPECT_EQ(ASFileGetFileSys(file), fs);
  ASPathName again = ASFileAcquirePathName(file);
  char* di = ASFileSysDIPathFromPath(fs, again, nullptr);
  EXPECT_EQ(std::string(di), path);
  ASfree(di);
  ASPlatformPath platform = nullptr;
  ASSERT_EQ(ASFileSysAcquirePlatformPath(fs, again, A("POSIXPath"), &platform), 0);
  EXPECT_EQ(std::string(ASPlatformPathGetPOSIXPathPtr(platform)), path);
  ASFileSysReleasePlatformPath(fs, platform);
  ASFileSysReleasePath(fs, again);
  EXPECT_EQ(ASFileClose(file), 0);

  ASPathName relative = ASFileSysPathFromDIPath(fs, "b.bin", p);
  char name[4] = {};
  EXPECT_EQ(ASFileSysGetNameFromPath(fs, relative, name, sizeof name), 0);
  EXPECT_STREQ(name, "b.b");  // cut to the buffer, terminated
  ASFileSysReleasePath(fs, relative);
  ASPathName temp = ASFileSysGetTempPathName(fs, p);
  ASSERT_NE(temp, nullptr);
  {
    // The user's alone, whatever the umask: a document goes into it.
    ASPlatformPath tempPlatform = nullptr;
    ASSERT_EQ(ASFileSysAcquirePlatformPath(fs, temp, A("POSIXPath"), &tempPlatform), 0);
    struct stat info {};
    ASSERT_EQ(::stat(ASPlatformPathGetPOSIXPathPtr(tempPlatform), &info), 0);
    // The mask drops the file type bits but keeps the set-id and sticky bits, so these must be
    // clear too.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASFileSysReleasePlatformPath(fs, tempPlatform);
  }
  EXPECT_EQ(ASFileSysRemoveFile(fs, temp), 0);
  ASFileSysReleasePath(fs, temp);
  EXPECT_EQ(ASFileSysRemoveFile(fs, p), 0);
  ASFileSysReleasePath(fs, p);
  EXPECT_EQ(ASFileSysGetFileSysByName(fs->getFileSysName()), fs);
}

TEST(HostFiles, DocumentsSaveToAndOpenFromARegisteredFileSystem) {
  const std::string dir = ScratchDir("memfs");
  // Static because the registry hands back this very address, as checked below; the record has to
  // outlive its registration.
  static ASFileSysRec record = memfs::Record();
  ASSERT_TRUE(ASFileRegisterFileSys(A("HostTests"), &record));
  EXPECT_FALSE(ASFileRegisterFileSys(A("HostTests"), &record));  // once
  // Looked up by the name the record's own callback returns, not by the "HostTests" name it was
  // registered under.
  ASFileSys fs = ASFileSysGetFileSysByName(A("HostTestsMemoryFileSys"));
  ASSERT_EQ(fs, &record);

  MakePdf(dir + "/doc.pdf", 2);
  PDDoc doc = OpenDoc(dir + "/doc.pdf");
  ASPathName memPath = ASFileSysPathFromDIPath(fs, "/mem/one.pdf", nullptr);
  PDDocSave(doc, PDSaveFull | PDSaveCopy, memPath, fs, nullptr, nullptr);
  PDDocClose(doc);
  ASSERT_TRUE(memfs::gFiles.count("one.pdf"));
  const std::string bytes = memfs::gFiles["one.pdf"];
  std::ofstream(dir + "/from-memory.pdf", std::ios::binary) << bytes;
  EXPECT_TRUE(QpdfCheck(dir + "/from-memory.pdf"));

  PDDoc reopened = PDDocOpen(memPath, fs, nullptr, true);
  EXPECT_EQ(PDDocGetNumPages(reopened), 2);
  EXPECT_EQ(ASFileGetFileSys(PDDocGetFile(reopened)), fs);
  // Pages copied out of it keep their data after it closes.
  PDDoc copy = PDDocCreate();
  PDDocInsertPages(copy, -1, reopened, 0, 2, 0, nullptr, nullptr, nullptr, nullptr);
  PDDocClose(reopened);
  // Saved only after the source is closed, so page data still to be fetched from it would be
  // missing here.
  SaveDoc(copy, dir + "/copy.pdf", PDSaveFull | PDSaveCopy);
  PDDocClose(copy);
  EXPECT_TRUE(QpdfCheck(dir + "/copy.pdf"));
  EXPECT_EQ(RenderPage(dir + "/copy.pdf", 2), RenderPage(dir + "/doc.pdf", 2));
  ASFileSysReleasePath(fs, memPath);
  EXPECT_TRUE(ASFileUnregisterFileSys(A("HostTests"), &record));
  EXPECT_EQ(ASFileSysGetFileSysByName(A("HostTestsMemoryFileSys")), nullptr);
}

TEST(HostText, EncodingsRoundTrip) {
  // The third text is split into two literals because the "e" after \x9F is a hex digit and would
  // be read as part of the escape.
  struct Case {
    const char* utf8;
  } cases[] = {{""},
               {"plain"},
               {"Gr\xC3\xBC\xC3\x9F"
                "e \xE2\x82\xAC"},
               {"\xF0\x9F\x98\x80 emoji"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    ASText text = ASTextNew();
    ASTextSetUnicode(text, reinterpret_cast<const ASUTF16Val*>(c.utf8), kUTF8);
    EXPECT_EQ(ASTextIsEmpty(text), c.utf8[0] == '\0');
    for (ASUnicodeFormat format : {kUTF16BigEndian, kUTF16HostEndian}) {
      ASUTF16Val* units = ASTextGetUnicodeCopy(text, format);
      // No length is passed, so the copy has to end in a zero unit in either byte order.
      ASText back = ASTextFromUnicode(units, format);
      EXPECT_EQ(ASTextCmp(text, back), 0);
      ASfree(units);
      ASTextDestroy(back);
    }
    ASInt32 length = 0;
    char* pdf = ASTextGetPDTextCopy(text, &length);
    // Here the length travels with the bytes, as a PDF text string in UTF-16 contains zero bytes.
    ASText fromPdf = ASTextFromSizedPDText(pdf, length);
    EXPECT_EQ(ASTextCmp(text, fromPdf), 0);
    ASfree(pdf);
    ASTextDestroy(fromPdf);
    ASTextDestroy(text);
  }
  // UTF-16BE units of "Pages" as a PDF text string with its mark.
  const char utf16[] = "\xFE\xFF\0P\0a\0g\0e\0s";
  // 12 bytes are the 2 of the mark and 5 units of 2; the literal's own terminator is left out.
  ASText pages = ASTextFromSizedPDText(utf16, 12);
  char* native = ASTextGetEncodedCopy(pages, PDGetHostEncoding());
  EXPECT_STREQ(native, "Pages");
  ASfree(native);
  ASText bullet = ASTextNew();
  ASTextSetEncoded(bullet, "\x80", kASHostEncodingPDFDoc);  // PDFDocEncoding's bullet
  ASUTF16Val* u = ASTextGetUnicodeCopy(bullet, kUTF16HostEndian);
  EXPECT_EQ(u[0], 0x2022);
  EXPECT_EQ(u[1], 0);
  ASfree(u);
  ASTextDestroy(bullet);
  ASTextDestroy(pages);
}

TEST(HostMetadata, PacketAndProperties) {
  const std::string dir = ScratchDir("metadata");
  PDDoc doc = PDDocCreate();
  EXPECT_EQ(PDDocGetXAPMetadata(doc), nullptr);
  auto T = [](const char* s) {
    ASText t = ASTextNew();
    ASTextSetUnicode(t, reinterpret_cast<const ASUTF16Val*>(s), kUTF8);
    return t;
  };
  ASText ns = T("http://ns.adobe.com/xap/1.0/mm/");
  ASText prefix = T("xmpMM");
  ASText path = T("VersionID");
  EXPECT_EQ(PDDocGetXAPMetadataProperty(doc, ns, path), nullptr);
  // The ampersand and angle brackets are XML markup, so the value survives only if it is escaped
  // on writing and unescaped on reading.
  ASText value = T("1 & <2>");
  PDDocSetXAPMetadataProperty(doc, ns, prefix, path, value);
  ASText read = PDDocGetXAPMetadataProperty(doc, ns, path);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(ASTextCmp(read, value), 0);
  ASText other = T("3");
  PDDocSetXAPMetadataProperty(doc, ns, prefix, path, other);  // replaced in place
  ASText read2 = PDDocGetXAPMetadataProperty(doc, ns, path);
  EXPECT_EQ(ASTextCmp(read2, other), 0);
  ASText packet = PDDocGetXAPMetadata(doc);
  ASSERT_NE(packet, nullptr);
  char* utf8 = ASTextGetEncodedCopy(packet, kASHostEncodingUTF8);
  const std::string text = utf8;
  ASfree(utf8);
  // The first match is in the opening tag and the last in the closing tag. They lie exactly 19
  // characters apart only if the packet holds one such element with the value 3; a leftover second
  // one would widen the gap.
  EXPECT_EQ(text.find("VersionID"), text.rfind("VersionID") - std::string("VersionID>3</xmpMM:").size());
  PDDocSetXAPMetadata(doc, packet);
  PDPage page = PDDocCreatePage(doc, -1, ASFixedRect{0, 100 * fixedOne, 100 * fixedOne, 0});
  PDPageRelease(page);
  SaveDoc(doc, dir + "/out.pdf", PDSaveFull | PDSaveCopy);
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
  // The texts returned by the property and packet calls are the caller's to destroy, like those
  // made by T.
  for (ASText t : {ns, prefix, path, value, read, other, read2, packet}) ASTextDestroy(t);
  PDDocClose(doc);
}

TEST(HostDocs, EnumerationAndOpenNotification) {
  PDDoc a = PDDocCreate();
  PDDoc b = PDDocCreate();
  std::vector<PDDoc> seen;
  // The lambda captures nothing, so it can be passed as a plain callback, and the vector travels
  // through the data pointer. Returning true continues the enumeration. Other documents may be
  // open, so only the presence of these two is checked.
  PDEnumDocs(
      [](PDDoc doc, void* data) -> ASBool {
        static_cast<std::vector<PDDoc>*>(data)->push_back(doc);
        return true;
      },
      &seen);
  EXPECT_NE(std::find(seen.begin(), seen.end(), a), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), b), seen.end());
  PDDocClose(a);
  PDDocClose(b);
}
