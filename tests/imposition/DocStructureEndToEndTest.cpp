// What a document holds beyond its pages, carried into the new documents the
// commands make, in pdfhost headless: a layer that is off by default stays
// off after n-up, booklet and reverse into a new document, a form reversed
// into a new document can still be filled, and an insertion after a page
// beyond the end is refused naming the page count.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"

namespace {

// Writes the changed document over the file it was read from.
void WriteOver(QPDF& q, const std::string& path) {
  const std::string temporary = path + ".tmp";
  {
    QPDFWriter w(q, temporary.c_str());
    w.write();
  }
  std::rename(temporary.c_str(), path.c_str());
}

// Four pages drawing a blue square in layer "Shown" and a red page-sized
// rectangle in layer "Hidden", which is off by default.
void MakeLayeredPdf(const std::string& path) {
  std::vector<FixturePage> pages(4);
  for (FixturePage& page : pages) {
    page.dict = "<< /MediaBox [0 0 300 400] /Resources << /Properties << /s @0 /h @1 >> >> >>";
    page.contents = {"/OC /s BDC 0 0 1 rg 20 20 100 100 re f EMC /OC /h BDC 1 0 0 rg 0 0 300 400 re f EMC"};
  }
  MakeFixturePdf(path, pages, {"<< /Type /OCG /Name (Shown) >>", "<< /Type /OCG /Name (Hidden) >>"});
  QPDF q;
  q.processFile(path.c_str());
  QPDFObjectHandle first = q.getAllPages()[0];
  QPDFObjectHandle props = first.getKey("/Resources").getKey("/Properties");
  QPDFObjectHandle shown = props.getKey("/s"), hidden = props.getKey("/h");
  QPDFObjectHandle ocProperties = QPDFObjectHandle::newDictionary();
  ocProperties.replaceKey("/OCGs", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{shown, hidden}));
  QPDFObjectHandle config = QPDFObjectHandle::newDictionary();
  config.replaceKey("/OFF", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{hidden}));
  ocProperties.replaceKey("/D", config);
  q.getRoot().replaceKey("/OCProperties", ocProperties);
  WriteOver(q, path);
}

// Two pages, each with a filled text field.
void MakeFormPdf(const std::string& path) {
  std::vector<FixturePage> pages(2);
  pages[0].dict = "<< /MediaBox [0 0 300 400] /Annots [@0] >>";
  pages[1].dict = "<< /MediaBox [0 0 300 400] /Annots [@1] >>";
  MakeFixturePdf(path, pages,
                 {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /Rect [50 300 250 330] /F 4 >>",
                  "<< /Type /Annot /Subtype /Widget /FT /Tx /T (city) /V (Paris) /Rect [50 300 250 330] /F 4 >>"});
  QPDF q;
  q.processFile(path.c_str());
  QPDFObjectHandle fields = QPDFObjectHandle::newArray();
  for (QPDFObjectHandle page : q.getAllPages()) fields.appendItem(page.getKey("/Annots").getArrayItem(0));
  QPDFObjectHandle form = QPDFObjectHandle::parse("<< /DA (/Helv 12 Tf 0 g) /NeedAppearances true >>");
  form.replaceKey("/Fields", fields);
  q.getRoot().replaceKey("/AcroForm", form);
  WriteOver(q, path);
}

// The names of the groups the file's default configuration turns off.
std::string OffGroups(const std::string& path) {
  QPDF q;
  q.processFile(path.c_str());
  QPDFObjectHandle off = q.getRoot().getKey("/OCProperties").getKey("/D").getKey("/OFF");
  if (!off.isArray()) return "none";
  std::string names;
  for (QPDFObjectHandle group : off.getArrayAsVector()) names += group.getKey("/Name").getUTF8Value() + ";";
  return names;
}

// "name=value;" for each field of the file's form, in the form's order.
std::string FieldValues(const std::string& path) {
  QPDF q;
  q.processFile(path.c_str());
  QPDFObjectHandle fields = q.getRoot().getKey("/AcroForm").getKey("/Fields");
  if (!fields.isArray()) return "no form";
  std::string text;
  for (QPDFObjectHandle field : fields.getArrayAsVector())
    text += field.getKey("/T").getUTF8Value() + "=" + field.getKey("/V").getUTF8Value() + ";";
  return text;
}

}  // namespace

TEST(DocStructureEndToEnd, LayersAndFieldsReachNewDocumentsAndPagesBeyondTheEndAreRefused) {
  UseEnglishMessages();
  const std::string folder = TestFolder("docstructure");
  for (const char* name : {"nup", "booklet", "reverse"}) MakeLayeredPdf(folder + "/" + name + "-in.pdf");
  MakeFormPdf(folder + "/form.pdf");
  std::string out;
  const int status = RunHeadlessScript(folder,
                                       "open nup-in.pdf\n"
                                       "menu VELM:FolidorPlus5:nUpPages\n"
                                       "answer Next UseScale=1 NewDoc=1\nanswer Next\n"
                                       "answer Finish Page=\"US Letter\" DoScaling=ToFit FitAcross=2 FitDown=1\n"
                                       "wait\nsaveas nup.pdf\nclose\n"
                                       "open booklet-in.pdf\n"
                                       "menu VELM:FolidorPlus5:Booklet\n"
                                       "answer Next NewDoc=1\nanswer Next\nanswer Next Paginate=Single\n"
                                       "answer Next\nanswer Finish\n"
                                       "wait\nsaveas booklet.pdf\nclose\n"
                                       "open reverse-in.pdf\n"
                                       "menu VELM:FolidorPlus5:ReversePages\n"
                                       "wait\nsaveas reverse.pdf\nclose\n"
                                       "open form.pdf\n"
                                       "menu VELM:FolidorPlus5:ReversePages\n"
                                       "wait\nsaveas form-reversed.pdf\nclose\n"
                                       "answer OK Count=1 Where=AfterNum PageNum=50\n"
                                       "menu VELM:FolidorPlus5:InsertBlankPages\n"
                                       "wait\n",
                                       &out);
  // The last step is refused: its dialog refuses the page beside its field
  // (the command's check, which the run makes too), having done the rest.
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("answer: the dialog \"Insert pages\" refused \"50\" in the field \"PageNum\": The document "
                     "has no such page: it has 2 pages."),
            std::string::npos)
      << out;
  for (const char* name : {"nup", "booklet", "reverse"}) {
    SCOPED_TRACE(name);
    const std::string path = folder + "/" + name + ".pdf";
    ASSERT_TRUE(QpdfCheck(path)) << out;
    EXPECT_EQ(OffGroups(path), "Hidden;");
  }
  ASSERT_TRUE(QpdfCheck(folder + "/form-reversed.pdf")) << out;
  EXPECT_EQ(FieldValues(folder + "/form-reversed.pdf"), "name=Ada;city=Paris;");
}
