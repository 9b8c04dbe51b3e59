// Damaged and hostile documents, and encrypted ones: the host answers with
// host errors (or repairs), never a crash or a hang; an encrypted document
// reports its permissions, refuses page changes it forbids, and is written
// encrypted again.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PdfFixtures.h"

#include "core/glue/Holders.h"
#include "host/HostControl.h"

using namespace pdftest;

namespace {

std::string WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A PDF written by hand without a cross-reference table: the objects given
// after a catalog (1) and a page tree (2) whose text is given too.
std::string HandPdf(const std::string& pages, const std::string& more) {
  return "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj " + pages + " endobj\n" + more +
         "trailer << /Root 1 0 R >>\n%%EOF\n";
}

// Tries everything a client does with a document; answers the host error
// code met first (0 when none).
ASErrorCode Exercise(const std::string& path) {
  try {
    DocPtr doc(OpenDoc(path));
    const ASInt32 n = PDDocGetNumPages(doc.get());
    for (ASInt32 i = 0; i < n; ++i) {
      PDPage page = PDDocAcquirePage(doc.get(), i);
      ASFixedRect box{};
      PDPageGetCropBox(page, &box);
      PDPageGetRotate(page);
      ASFixedMatrix matrix{};
      PDPageGetDefaultMatrix(page, &matrix);
      CosObj dict = PDPageGetCosObj(page);
      CosObjEnum(
          dict, [](CosObj, CosObj, void*) -> ASBool { return true; }, nullptr);
      CosObj contents = CosDictGet(dict, A("Contents"));
      if (CosObjGetType(contents) == CosStream) {
        ASStm stm = CosStreamOpenStm(contents, cosOpenFiltered);
        char buffer[256];
        while (ASStmRead(buffer, 1, sizeof buffer, stm) > 0) {
        }
        ASStmClose(stm);
      }
      PDPageRelease(page);
    }
    DocPtr copy(PDDocCreate());
    if (n > 0) PDDocInsertPages(copy.get(), -1, doc.get(), 0, n, 0, nullptr, nullptr, nullptr, nullptr);
    SaveDoc(copy.get(), path + ".saved.pdf", PDSaveFull | PDSaveCopy);
    if (!QpdfCheck(path + ".saved.pdf")) return -1;
  } catch (const HostException& e) {
    return e.code();
  }
  return 0;
}

}  // namespace

TEST(HostRobustness, HostileFilesGiveHostErrorsOrRepairs) {
  const std::string dir = ScratchDir("hostile");
  const std::string page = "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >> endobj\n";
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "[";
  for (int i = 0; i < 5000; ++i) deep += "]";
  struct Case {
    const char* name;
    std::string bytes;
    bool mayOpen;  // repaired and usable, or a host error: both are fine, a crash is not
  } cases[] = {
      {"garbage", "this is not a PDF at all\n", false},
      {"empty", "", false},
      {"truncated", HandPdf("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page).substr(0, 60), false},
      {"cyclic-kids",
       HandPdf("<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>",
               page + "4 0 obj << /Length 8 >> stream\n0 0 m S\nendstream endobj\n"),
       true},
      {"self-parent",
       HandPdf("<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 2 0 R /Rotate 90 >>",
               "3 0 obj << /Type /Page /Parent 3 0 R /MediaBox [0 0 200 200] >> endobj\n"),
       true},
      {"deep-nesting",
       HandPdf("<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Deep " + deep + " >> endobj\n"),
       true},
      {"huge-length",
       HandPdf("<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               page + "4 0 obj << /Length 99999999999 >> stream\n0 0 m S\nendstream endobj\n"),
       true},
      {"bad-filter",
       HandPdf("<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               page + "4 0 obj << /Length 8 /Filter /FlateDecode >> stream\nnotflate\nendstream endobj\n"),
       true},
      {"absurd-numbers",
       HandPdf("<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "3 0 obj << /Type /Page /Parent 2 0 R /Rotate 999999999999999999999999999999.0 "
               "/MediaBox [0 0 99999999999999999999999999999999999999.0 -7] >> endobj\n"),
       true},
      {"no-catalog", "%PDF-1.4\n1 0 obj << /Foo 1 >> endobj\ntrailer << /Root 7 0 R >>\n%%EOF\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(dir + "/" + c.name + ".pdf", c.bytes);
    const ASErrorCode code = Exercise(path);
    if (!c.mayOpen) {
      EXPECT_NE(code, 0);
      EXPECT_EQ(ErrGetSystem(code), ErrSysPDDoc);
    } else {
      EXPECT_NE(code, -1) << "a document the host saved does not pass qpdf --check";
    }
  }
}

TEST(HostRobustness, RepairIsReportedAndCanBeRefused) {
  const std::string dir = ScratchDir("repair");
  const std::string path = WriteFile(
      dir + "/noxref.pdf", HandPdf("<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n"));
  DocPtr doc(OpenDoc(path));
  EXPECT_TRUE(PDDocGetFlags(doc.get()) & PDDocWasRepaired);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 1);
  ASPathName p = ASFileSysCreatePathName(nullptr, A("POSIXPath"), path.c_str(), nullptr);
  EXPECT_THROW(PDDocOpen(p, nullptr, nullptr, false), HostException);
  ASFileSysReleasePath(nullptr, p);
}

TEST(HostRobustness, EncryptedDocumentPermissionsAndSave) {
  const std::string dir = ScratchDir("encrypted");
  MakePdf(dir + "/plain.pdf", 2);
  ASSERT_EQ(RunCommand("qpdf --encrypt '' owner 256 --modify=none --extract=n -- '" + dir + "/plain.pdf' '" + dir +
                       "/locked.pdf'"),
            0);
  ASSERT_EQ(RunCommand("qpdf --encrypt user owner 256 -- '" + dir + "/plain.pdf' '" + dir + "/needs-password.pdf'"), 0);

  DocPtr doc(OpenDoc(dir + "/locked.pdf"));
  const PDPerms perms = PDDocGetPermissions(doc.get());
  EXPECT_TRUE(perms & pdPermOpen);
  EXPECT_TRUE(perms & pdPermPrint);
  EXPECT_FALSE(perms & pdPermEdit);
  EXPECT_FALSE(perms & pdPermEditNotes);
  EXPECT_FALSE(perms & pdPermDocAssembly);
  EXPECT_FALSE(perms & pdPermCopy);
  EXPECT_TRUE(PDDocGetFlags(doc.get()) & PDDocIsEncrypted);
  try {
    PDDocDeletePages(doc.get(), 0, 0, nullptr, nullptr);
    FAIL() << "deletion allowed";
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), ErrBuildCode(ErrAlways, ErrSysPDDoc, pdErrOpNotPermitted));
  }
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 2);
  // Its pages cannot be copied out into a document that would carry them unprotected.
  DocPtr other(PDDocCreate());
  EXPECT_THROW(PDDocInsertPages(other.get(), -1, doc.get(), 0, 1, 0, nullptr, nullptr, nullptr, nullptr),
               HostException);
  EXPECT_EQ(PDDocGetNumPages(other.get()), 0);

  // Saved, it stays encrypted with the same restrictions.
  SaveDoc(doc.get(), dir + "/saved.pdf", PDSaveFull | PDSaveCopy);
  EXPECT_TRUE(QpdfCheck(dir + "/saved.pdf"));
  EXPECT_EQ(RunCommand("qpdf --is-encrypted '" + dir + "/saved.pdf'"), 0);
  std::string show;
  RunCommand("qpdf --show-encryption '" + dir + "/saved.pdf'", &show);
  EXPECT_NE(show.find("modify document assembly: not allowed"), std::string::npos) << show;

  // A document whose user password the host does not have is refused.
  try {
    OpenDoc(dir + "/needs-password.pdf");
    FAIL() << "opened";
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), ErrBuildCode(ErrAlways, ErrSysPDDoc, pdErrNeedPassword));
  }
}

// Copying pages into another document needs the permission to copy the
// content, whatever assembly allows: a file that allows assembly but not
// copying keeps its pages; one that allows printing and copying (and nothing
// else) gives them.
TEST(HostRobustness, CopyingPagesOutNeedsTheCopyPermission) {
  const std::string dir = ScratchDir("copy-permission");
  MakePdf(dir + "/plain.pdf", 2);
  struct Case {
    const char* name;
    const char* options;
    bool copied;
  } cases[] = {
      {"assembly, no copying", "--extract=n --assemble=y --modify=none", false},
      {"printing and copying", "--extract=y --assemble=n --modify=none --print=full", true},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + std::string(c.copied ? "copy" : "nocopy") + ".pdf";
    ASSERT_EQ(RunCommand(std::string("qpdf --encrypt '' owner 256 ") + c.options + " -- '" + dir + "/plain.pdf' '" +
                         path + "'"),
              0)
        << c.name;
    DocPtr doc(OpenDoc(path));
    DocPtr other(PDDocCreate());
    try {
      PDDocInsertPages(other.get(), -1, doc.get(), 0, 2, 0, nullptr, nullptr, nullptr, nullptr);
      EXPECT_TRUE(c.copied) << c.name << ": copied";
    } catch (const HostException& e) {
      EXPECT_FALSE(c.copied) << c.name;
      EXPECT_EQ(e.code(), ErrBuildCode(ErrAlways, ErrSysPDDoc, pdErrCopyNotPermitted)) << c.name;
      char text[256];
      EXPECT_NE(std::string(ASGetErrorString(e.code(), text, sizeof text)).find("copying"), std::string::npos);
    }
    EXPECT_EQ(PDDocGetNumPages(other.get()), c.copied ? 2 : 0) << c.name;
  }
}

TEST(HostRobustness, FailedSaveLeavesTheTargetAlone) {
  const std::string dir = ScratchDir("failed-save");
  MakePdf(dir + "/doc.pdf", 1);
  DocPtr doc(OpenDoc(dir + "/doc.pdf"));
  const std::string missingFolder = dir + "/no/such/folder/out.pdf";
  int saves = 0;
  void* proc = reinterpret_cast<void*>(+[](PDDoc, ASErrorCode e, void* d) {
    if (e != 0) ++*static_cast<int*>(d);
  });
  AVAppRegisterNotification(PDDocDidSaveNSEL, A("HostTests"), proc, &saves);
  EXPECT_THROW(SaveDoc(doc.get(), missingFolder), HostException);
  EXPECT_EQ(saves, 1);
  AVAppUnregisterNotification(PDDocDidSaveNSEL, A("HostTests"), proc, &saves);
  EXPECT_TRUE(QpdfCheck(dir + "/doc.pdf"));
}

TEST(HostRobustness, RotationsAreReducedAsViewersReadThem) {
  const std::string dir = ScratchDir("rotations");
  struct Case {
    const char* stored;  // on the page, or on the tree node when inherited
    bool inherited;
    PDRotate expected;
  } cases[] = {
      {"90", false, 90},
      {"450", false, 90},
      {"-90", true, 270},
      {"-450", false, 270},
      {"45", false, 0},
      {"1000000000000", false, 0},  // 280 modulo 360: no multiple of 90
      {"3600000000090", true, 90},  // far beyond 32 bits, still a quarter turn
      {"2147483647", false, 0},
      {"-2147483648", true, 0},
      {"-9223372036854775808", false, 0},
      {"180.0", false, 180},
      {"90.5", false, 0},
      {"3600000000270.0", false, 270},
      {"1e400", false, 0},
      {"/Ninety", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const std::string own = c.inherited ? "" : std::string(" /Rotate ") + c.stored;
    const std::string tree = c.inherited ? std::string(" /Rotate ") + c.stored : "";
    const std::string path =
        WriteFile(dir + "/rotate.pdf",
                  HandPdf("<< /Type /Pages /Kids [3 0 R] /Count 1" + tree + " >>",
                          "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100]" + own + " >> endobj\n"));
    DocPtr doc(OpenDoc(path));
    PDPage page = PDDocAcquirePage(doc.get(), 0);
    EXPECT_EQ(PDPageGetRotate(page), c.expected);
    ASFixedMatrix m{};
    EXPECT_NO_THROW(PDPageGetDefaultMatrix(page, &m));
    PDPageRelease(page);
  }
}

TEST(HostRobustness, FlateStreamsAreInflatedAsTheyAreRead) {
  const std::string dir = ScratchDir("inflate");
  // 64 MiB of "0 0 m\n" compressed: read through a small buffer, the host
  // never needs the decoded data whole, and every byte arrives.
  const std::string line = "0 0 m\n";
  std::string block;
  while (block.size() < (1u << 20)) block += line;
  std::string compressed;
  {
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 9), Z_OK);
    std::string out(1 << 16, '\0');
    for (int i = 0; i <= 64; ++i) {
      z.next_in = reinterpret_cast<Bytef*>(block.data());
      z.avail_in = i < 64 ? static_cast<uInt>(block.size()) : 0;
      const int flush = i < 64 ? Z_NO_FLUSH : Z_FINISH;
      do {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        compressed.append(out.data(), out.size() - z.avail_out);
      } while (z.avail_out == 0);
    }
    deflateEnd(&z);
  }
  const std::string streams = "4 0 obj << /Length " + std::to_string(compressed.size()) +
                              " /Filter /FlateDecode >> stream\n" + compressed +
                              "\nendstream endobj\n"
                              "5 0 obj << /Length 10 /Filter /FlateDecode >> stream\nnot flate!\nendstream endobj\n"
                              "6 0 obj << /Length 9 /Filter /ASCIIHexDecode >> stream\n3020 6d0a>\nendstream endobj\n";
  const std::string path = WriteFile(
      dir + "/big.pdf",
      HandPdf("<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >> endobj\n" + streams));
  DocPtr doc(OpenDoc(path));
  CosDoc cos = PDDocGetCosDoc(doc.get());
  ASStm stm = CosStreamOpenStm(CosDocGetObjByID(cos, 4), cosOpenFiltered);
  std::vector<char> buffer(65536);
  std::size_t total = 0;
  bool same = true;
  for (;;) {
    const ASTArraySize got = ASStmRead(buffer.data(), 1, static_cast<ASTArraySize>(buffer.size()), stm);
    if (got == 0) break;
    for (ASTArraySize i = 0; i < got && same; ++i) same = buffer[i] == line[(total + i) % line.size()];
    total += got;
  }
  ASStmClose(stm);
  EXPECT_EQ(total, std::size_t{64} * block.size());
  EXPECT_TRUE(same);
  // Data that is not Flate at all cannot be read; other filters still decode.
  EXPECT_THROW(
      {
        const ASStmPtr bad(CosStreamOpenStm(CosDocGetObjByID(cos, 5), cosOpenFiltered));
        ASStmRead(buffer.data(), 1, 16, bad.get());
      },
      HostException);
  ASStm hex = CosStreamOpenStm(CosDocGetObjByID(cos, 6), cosOpenFiltered);
  const ASTArraySize got = ASStmRead(buffer.data(), 1, 16, hex);
  ASStmClose(hex);
  EXPECT_EQ(std::string(buffer.data(), got), "0 m\n");
}

// A page tree that names one page object many times is damaged: it is
// refused at once, not opened as that many copies of the page.
TEST(HostRobustness, APageTreeThatRepeatsAPageIsRefused) {
  const std::string dir = ScratchDir("repeated-page");
  const std::string page = "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n";
  std::string kids;
  for (int i = 0; i < 20000; ++i) kids += "3 0 R ";
  struct Case {
    const char* name;
    std::string pages;
    bool refused;
  } const cases[] = {
      {"once", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", false},
      {"twice", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>", true},
      {"twenty-thousand", "<< /Type /Pages /Kids [" + kids + "] /Count 20000 >>", true},
      {"in-two-branches", "<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 2 >>", true},
  };
  const std::string branches =
      "5 0 obj << /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >> endobj\n"
      "6 0 obj << /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >> endobj\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(dir + "/" + c.name + ".pdf", HandPdf(c.pages, page + branches));
    ASErrorCode code = 0;
    try {
      DocPtr doc(OpenDoc(path));
      EXPECT_EQ(PDDocGetNumPages(doc.get()), 1);
    } catch (const HostException& e) {
      code = e.code();
    }
    if (c.refused) {
      EXPECT_EQ(ErrGetSystem(code), ErrSysPDDoc);
      EXPECT_EQ(ErrGetCode(code), pdErrBadPageTree);
    } else {
      EXPECT_EQ(code, 0);
    }
  }
}

// Names with a stray '#' (one that two hex digits do not follow): qpdf keeps
// it as a zero byte in the names it decodes, readers take it as itself. The
// host answers such a name with its '#', finds the key by that name, and a
// put keeps the key as the file spelt it; /Im#22 is the name Im".
TEST(HostRobustness, NamesWithAStrayHashReadAsReadersReadThem) {
  const std::string dir = ScratchDir("stray-hash");
  const std::string path = WriteFile(
      dir + "/in.pdf", HandPdf("<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject "
                               "<< /Im# 1 /Im#x 2 /Im#22 3 >> >> /Kind /Im#x >> endobj\n"));
  DocPtr doc(OpenDoc(path));
  PDPage page = PDDocAcquirePage(doc.get(), 0);
  const CosObj dict = PDPageGetCosObj(page);
  PDPageRelease(page);
  const CosObj xobjects = CosDictGet(CosDictGet(dict, A("Resources")), A("XObject"));
  EXPECT_EQ(CosNameValue(CosDictGet(dict, A("Kind"))), A("Im#x"));
  std::vector<std::string> keys;
  CosObjEnum(
      xobjects,
      [](CosObj key, CosObj, void* data) -> ASBool {
        static_cast<std::vector<std::string>*>(data)->push_back(ASAtomGetString(CosNameValue(key)));
        return true;
      },
      &keys);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"Im\"", "Im#", "Im#x"}));
  const struct {
    const char* name;
    int value;
  } cases[] = {{"Im#", 1}, {"Im#x", 2}, {"Im\"", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(CosDictKnown(xobjects, A(c.name)));
    EXPECT_EQ(CosIntegerValue(CosDictGet(xobjects, A(c.name))), c.value);
  }
  // A put replaces the key the file holds; it stays one key, spelt as before.
  CosDictPut(xobjects, A("Im#x"), CosNewInteger(PDDocGetCosDoc(doc.get()), false, 7));
  SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
  std::string out;
  RunCommand("qpdf --qdf --object-streams=disable '" + dir + "/out.pdf' - 2>/dev/null", &out);
  EXPECT_NE(out.find("/Im#x 7"), std::string::npos) << out;
  EXPECT_EQ(out.find("/Im#x 2"), std::string::npos) << out;
}

// Encryption of version 4 whose /Length qpdf ignores when reading (it is
// wrong or missing): a save keeps the encryption as the file was read, and
// what it writes reads back (before, the writer took /Length 0 and nothing in
// the file decoded again).
TEST(HostRobustness, EncryptionWithABadLengthIsSavedAsItWasRead) {
  const std::string dir = ScratchDir("encrypt-length");
  MakePdf(dir + "/plain.pdf", 2);
  ASSERT_EQ(RunCommand("qpdf --object-streams=disable --encrypt '' owner 128 --use-aes=y -- '" + dir + "/plain.pdf' '" +
                       dir + "/aes.pdf'"),
            0);
  std::ifstream in(dir + "/aes.pdf", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = bytes.find("/Length 128");
  ASSERT_NE(at, std::string::npos);
  const struct {
    const char* name;
    const char* length;  // in place of "/Length 128", as long
  } cases[] = {{"bytes for bits", "/Length 16 "}, {"missing", "/Lengthy 12"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string broken = bytes;
    broken.replace(at, 11, c.length);
    const std::string path = WriteFile(dir + "/broken.pdf", broken);
    ASSERT_TRUE(QpdfCheck(path));
    DocPtr doc(OpenDoc(path));
    SaveDoc(doc.get(), dir + "/saved.pdf", PDSaveFull | PDSaveCopy);
    EXPECT_TRUE(QpdfCheck(dir + "/saved.pdf"));
    EXPECT_EQ(RunCommand("qpdf --is-encrypted '" + dir + "/saved.pdf'"), 0);
    std::string text;
    RunCommand("pdftotext '" + dir + "/saved.pdf' - 2>&1", &text);
    std::string expected;
    RunCommand("pdftotext '" + dir + "/plain.pdf' - 2>&1", &expected);
    EXPECT_EQ(text, expected);
  }
}

// Encryption of versions 2 and 3 takes its key length from /Length, which
// the writer needs as a whole number of bytes: a file whose /Length is not
// one (negative, not a multiple of 8, not a number, missing) opened and ran
// every command, then could not be saved ("integer out of range"). It is
// refused as it opens, naming the entry; a good length still saves.
TEST(HostRobustness, EncryptionThatCannotBeWrittenBackIsRefusedAtOpen) {
  const std::string dir = ScratchDir("encrypt-rc4-length");
  MakePdf(dir + "/plain.pdf", 1);
  ASSERT_EQ(RunCommand("qpdf --allow-weak-crypto --object-streams=disable --encrypt '' owner 128 --use-aes=n -- '" +
                       dir + "/plain.pdf' '" + dir + "/rc4.pdf'"),
            0);
  std::ifstream in(dir + "/rc4.pdf", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = bytes.find("/Length 128");
  ASSERT_NE(at, std::string::npos);
  const struct {
    const char* length;  // in place of "/Length 128", as long
    const char* named;   // what the refusal names; null: opens and saves
  } cases[] = {
      {"/Length 128", nullptr},       {"/Length -96", "/Length -96"}, {"/Length 100", "/Length 100"},
      {"/Length /No", "/Length /No"}, {"/Lengthy 12", "no /Length"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string broken = bytes;
    broken.replace(at, 11, c.length);
    const std::string path = WriteFile(dir + "/in.pdf", broken);
    if (c.named == nullptr) {
      DocPtr doc(OpenDoc(path));
      SaveDoc(doc.get(), dir + "/saved.pdf", PDSaveFull | PDSaveCopy);
      EXPECT_TRUE(QpdfCheck(dir + "/saved.pdf"));
      EXPECT_EQ(RunCommand("qpdf --is-encrypted '" + dir + "/saved.pdf'"), 0);
      continue;
    }
    try {
      OpenDoc(path);
      FAIL() << "opened";
    } catch (const HostException& e) {
      EXPECT_EQ(ErrGetSystem(e.code()), ErrSysPDDoc);
      char text[400] = {};
      ASGetErrorString(e.code(), text, sizeof text);
      EXPECT_NE(std::string(text).find(std::string("encryption dictionary is damaged: it has ") + c.named),
                std::string::npos)
          << text;
    }
  }
}

// A file qpdf cannot recover is refused with qpdf's cause in the message,
// still as an error of the documents' system.
TEST(HostRobustness, FilesThatCannotBeOpenedNameTheCause) {
  const std::string dir = ScratchDir("open-cause");
  const std::string page = "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n";
  std::string noRoot = HandPdf("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page);
  noRoot.replace(noRoot.find("/Root 1 0 R"), 11, "/Info 1 0 R");
  // A catalog the library cannot read says why: a number too large, named.
  std::string bigNumber = HandPdf("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page);
  bigNumber.replace(bigNumber.find("/Pages 2 0 R"), 12, "/Pages 2 0 R /Extra 123456789012345678901");
  const struct {
    const char* name;
    std::string bytes;
    const char* cause;
  } cases[] = {
      {"no root", noRoot, "root"},
      {"not a pdf", "this is not a PDF at all\n", "trailer"},
      {"a number too large in the catalog", bigNumber,
       "its catalog (object 1 0) holds the number 123456789012345678901, too large to be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(dir + "/in.pdf", c.bytes);
    try {
      OpenDoc(path);
      FAIL() << "opened";
    } catch (const HostException& e) {
      EXPECT_EQ(ErrGetSystem(e.code()), ErrSysPDDoc);
      char text[300] = {};
      ASGetErrorString(e.code(), text, sizeof text);
      std::string lower = text;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
      EXPECT_EQ(lower.rfind("the file cannot be opened as a pdf document: ", 0), 0u) << text;
      EXPECT_NE(lower.find(c.cause), std::string::npos) << text;
    }
  }
}

namespace {

// HandPdf with the trailer's /Size, which a copy saved keeps: without it the
// saved file's trailer lacks it too.
std::string SizedHandPdf(const std::string& pages, const std::string& more, int size) {
  std::string pdf = HandPdf(pages, more);
  pdf.replace(pdf.find("trailer << /Root 1 0 R"), 22, "trailer << /Root 1 0 R /Size " + std::to_string(size));
  return pdf;
}

// A page tree of `levels` nodes, each the only kid of the one above, with one
// page at the bottom (objects 1 the catalog, 2 the root, 3 the page).
std::string DeepPageTree(int levels) {
  std::string body;
  for (int level = 1; level < levels; ++level) {
    const int self = 3 + level, parent = level == 1 ? 2 : self - 1, kid = level + 1 < levels ? self + 1 : 3;
    body += std::to_string(self) + " 0 obj << /Type /Pages /Parent " + std::to_string(parent) + " 0 R /Kids [" +
            std::to_string(kid) + " 0 R] /Count 1 >> endobj\n";
  }
  const int bottom = levels > 1 ? 3 + levels - 1 : 2;
  body += "3 0 obj << /Type /Page /Parent " + std::to_string(bottom) + " 0 R /MediaBox [0 0 200 200] >> endobj\n";
  return SizedHandPdf("<< /Type /Pages /Kids [" + std::to_string(levels > 1 ? 4 : 3) + " 0 R] /Count 1 >>", body,
                      levels + 3);
}

// A one-page document whose page holds arrays `arrays` deep, each the only
// item of the one before and an object of its own.
std::string DeepArrays(int arrays) {
  std::string body = "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Deep 10 0 R >> endobj\n";
  for (int i = 0; i < arrays; ++i)
    body +=
        std::to_string(10 + i) + " 0 obj [" + (i + 1 < arrays ? std::to_string(11 + i) + " 0 R" : "1") + "] endobj\n";
  return SizedHandPdf("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", body, arrays + 10);
}

std::string NestingErrorText(ASErrorCode code) {
  char text[400] = {};
  ASGetErrorString(code, text, sizeof text);
  return text;
}

}  // namespace

// The PDF library reads a page tree, and copies what a page reaches into
// another document, by recursion: a tree or a chain of objects deeper than
// it can take is refused, naming its depth and the limit, before the library
// walks it (a tree 20,000 levels deep overflowed the stack as it opened).
// What is as deep as the limit opens, is inserted (or put in place of a
// page) and is saved.
TEST(HostRobustness, NestingDeeperThanTheLibraryTakesIsRefusedNamingItsDepth) {
  const std::string dir = ScratchDir("deep-nesting");
  const int limit = 5000;
  const std::string target = MakePdf(dir + "/target.pdf", 1);
  const struct {
    const char* name;
    std::string bytes;
    const char* refusedAtOpen;       // empty: opens
    const char* refusedAtInsertion;  // empty: inserted
  } cases[] = {
      {"page tree at the limit", DeepPageTree(limit), "", ""},
      {"page tree past the limit", DeepPageTree(limit + 1),
       "The file cannot be opened as a PDF document: its page tree is 5001 levels deep, more than the 5000 levels "
       "that can be read",
       ""},
      {"page tree 20,000 deep", DeepPageTree(20000),
       "The file cannot be opened as a PDF document: its page tree is 20000 levels deep, more than the 5000 levels "
       "that can be read",
       ""},
      {"arrays at the limit", DeepArrays(limit - 1), "", ""},
      {"arrays past the limit", DeepArrays(limit), "",
       "The PDF objects to copy are nested 5001 levels deep, each inside the one before, more than the 5000 levels "
       "that can be copied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(dir + "/in.pdf", c.bytes);
    DocPtr doc;
    try {
      doc.reset(OpenDoc(path));
      EXPECT_EQ(std::string(c.refusedAtOpen), "") << "opened";
    } catch (const HostException& e) {
      EXPECT_EQ(ErrGetSystem(e.code()), ErrSysPDDoc);
      EXPECT_EQ(NestingErrorText(e.code()), c.refusedAtOpen);
      continue;
    }
    EXPECT_EQ(PDDocGetNumPages(doc.get()), 1);
    DocPtr into(OpenDoc(target));
    try {
      PDDocInsertPages(into.get(), PDLastPage, doc.get(), 0, 1, 0, nullptr, nullptr, nullptr, nullptr);
      EXPECT_EQ(std::string(c.refusedAtInsertion), "") << "inserted";
      EXPECT_EQ(PDDocGetNumPages(into.get()), 2);
      SaveDoc(into.get(), dir + "/out.pdf");
      EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
    } catch (const HostException& e) {
      EXPECT_EQ(NestingErrorText(e.code()), c.refusedAtInsertion);
      EXPECT_EQ(PDDocGetNumPages(into.get()), 1);
    }
    // Put in place of a page, the page is copied as it is taken in: measured all the same.
    DocPtr replaced(OpenDoc(target));
    try {
      PDDocReplacePages(replaced.get(), 0, doc.get(), 0, 1, false, nullptr, nullptr, nullptr, nullptr);
      EXPECT_EQ(std::string(c.refusedAtInsertion), "") << "replaced";
    } catch (const HostException& e) {
      EXPECT_EQ(NestingErrorText(e.code()), c.refusedAtInsertion);
    }
    SaveDoc(doc.get(), dir + "/saved.pdf");
    EXPECT_TRUE(QpdfCheck(dir + "/saved.pdf"));
  }
}

// An outline item whose colour is an array that holds itself: the pages
// brought in with their outline copy the item, and the colour's copy ends
// (a walk of the array's items went round it without end).
TEST(HostRobustness, AnOutlineColourThatHoldsItselfIsCopied) {
  const std::string dir = ScratchDir("self-colour");
  std::string source = SizedHandPdf("<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n"
                                    "4 0 obj << /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >> endobj\n"
                                    "5 0 obj << /Title (Item) /Parent 4 0 R /Dest [3 0 R /Fit] /C 6 0 R >> endobj\n"
                                    "6 0 obj [6 0 R] endobj\n",
                                    7);
  source.replace(source.find("/Pages 2 0 R"), 12, "/Pages 2 0 R /Outlines 4 0 R");
  const std::string path = WriteFile(dir + "/in.pdf", source);
  DocPtr doc(OpenDoc(path));
  DocPtr into(OpenDoc(MakePdf(dir + "/target.pdf", 1)));
  PDDocInsertPages(into.get(), PDLastPage, doc.get(), 0, 1, PDInsertAll | PDInsertBookmarks, nullptr, nullptr, nullptr,
                   nullptr);
  SaveDoc(into.get(), dir + "/out.pdf");
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
  std::string outline;
  RunCommand("qpdf --json=2 --json-key=outlines '" + dir + "/out.pdf'", &outline);
  EXPECT_NE(outline.find("\"title\": \"Item\""), std::string::npos) << outline;
}

// A crash after the program ran out of memory (a C library that used the
// null pointer malloc gave it, a library that aborts when it cannot
// allocate) ends as running out of memory ends elsewhere: one line
// "pdfhost: Out of memory: ..." and status 1. Any other crash keeps the
// system's default. Each case crashes a child process.
TEST(HostRobustness, ACrashAfterRunningOutOfMemoryEndsAsRunningOutOfMemory) {
  const struct {
    const char* name;
    bool ranOut;
    int signal;
  } cases[] = {
      {"a fault after an allocation failed", true, SIGSEGV},    {"an abort after an allocation failed", true, SIGABRT},
      {"a bus error after an allocation failed", true, SIGBUS}, {"a fault with memory to spare", false, SIGSEGV},
      {"an abort with memory to spare", false, SIGABRT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(pipeEnds[1], STDERR_FILENO);
      close(pipeEnds[0]);
      zvhost::HostEndCrashesForWantOfMemory("pdfhost");
      if (c.ranOut) zvhost::HostNoteOutOfMemory();
      raise(c.signal);
      _exit(99);
    }
    close(pipeEnds[1]);
    std::string err;
    char block[256];
    for (ssize_t n; (n = read(pipeEnds[0], block, sizeof block)) > 0;) err.append(block, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.ranOut) {
      ASSERT_TRUE(WIFEXITED(status)) << err;
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_EQ(err, "pdfhost: Out of memory: an allocation failed\n");
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << err;
      EXPECT_EQ(WTERMSIG(status), c.signal);
      EXPECT_EQ(err.find("Out of memory"), std::string::npos) << err;
    }
  }
}
