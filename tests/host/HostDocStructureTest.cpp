// Document-level structure that comes with inserted pages: the optional
// content groups the pages use (default state, order, locks) and the form
// fields of their widgets, merged with what the target holds.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>
#include <vector>

#include "PdfFixtures.h"
#include "host/api/PDInsertOptions.h"

using namespace pdftest;

namespace {

// Two pages drawing in layers: page 0 in "Shown" and "Hidden" (off by
// default, locked), page 1 in "Shown" only. "Unused" marks nothing.
// baseOff states the defaults through /BaseState /OFF and /ON instead.
// order, when given, makes the /Order array from the groups "Shown" and "Hidden".
using OrderMaker = QPDFObjectHandle (*)(QPDF&, QPDFObjectHandle shown, QPDFObjectHandle hidden);

std::string MakeLayered(const std::string& path, bool baseOff = false, OrderMaker order = nullptr) {
  QPDF q;
  q.emptyPDF();
  const auto group = [&q](const char* name) {
    return q.makeIndirectObject(QPDFObjectHandle::parse(std::string("<< /Type /OCG /Name (") + name + ") >>"));
  };
  QPDFObjectHandle shown = group("Shown"), hidden = group("Hidden"), unused = group("Unused");
  for (int i = 0; i < 2; ++i) {
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>");
    QPDFObjectHandle props = QPDFObjectHandle::newDictionary();
    props.replaceKey("/oc1", shown);
    std::string content = "/OC /oc1 BDC 0 0 50 50 re f EMC";
    if (i == 0) {
      props.replaceKey("/oc2", hidden);
      content += " /OC /oc2 BDC 100 100 50 50 re f EMC";
    }
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Properties", props);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, content));
    q.addPage(q.makeIndirectObject(page), false);
  }
  QPDFObjectHandle all = QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{shown, hidden, unused});
  QPDFObjectHandle config = QPDFObjectHandle::newDictionary();
  if (baseOff) {
    config.replaceKey("/BaseState", QPDFObjectHandle::newName("/OFF"));
    config.replaceKey("/ON", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{shown}));
  } else {
    config.replaceKey("/OFF", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{hidden, unused}));
  }
  config.replaceKey("/Order", order != nullptr
                                  ? order(q, shown, hidden)
                                  : QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                        QPDFObjectHandle::newUnicodeString("Art"), shown, hidden, unused}));
  config.replaceKey("/Locked", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{hidden, unused}));
  QPDFObjectHandle props = QPDFObjectHandle::newDictionary();
  props.replaceKey("/OCGs", all);
  props.replaceKey("/D", config);
  q.getRoot().replaceKey("/OCProperties", props);
  QPDFWriter w(q, path.c_str());
  w.setStaticID(true);
  w.write();
  return path;
}

// One page with a text field of each name (widgets that are their own
// fields), and a form with default appearance da.
std::string MakeForm(const std::string& path, const std::vector<std::string>& names, const std::string& da) {
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle page =
      q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] /Resources << >> >>"));
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, ""));
  std::vector<QPDFObjectHandle> fields;
  for (const std::string& name : names)
    fields.push_back(q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [10 10 150 40] /F 4 /T (" + name + ") /V (filled) >>")));
  page.replaceKey("/Annots", QPDFObjectHandle::newArray(fields));
  q.addPage(page, false);
  QPDFObjectHandle form = QPDFObjectHandle::parse("<< /DA (" + da +
                                                  ") /DR << /Font << /Helv << /Type /Font "
                                                  "/Subtype /Type1 /BaseFont /Helvetica >> >> >> >>");
  form.replaceKey("/Fields", QPDFObjectHandle::newArray(fields));
  q.getRoot().replaceKey("/AcroForm", q.makeIndirectObject(form));
  QPDFWriter w(q, path.c_str());
  w.setStaticID(true);
  w.write();
  return path;
}

// The /Name of each group of a list, in order ("Art" for a label string, "[...]" around a nested list).
std::string Names(QPDFObjectHandle list) {
  std::string out;
  if (!list.isArray()) return "none";
  for (auto& item : list.getArrayAsVector()) {
    if (!out.empty()) out += " ";
    if (item.isString()) out += item.getUTF8Value();
    else if (item.isArray()) out += "[" + Names(item) + "]";
    else if (item.isDictionary()) out += item.getKey("/Name").getUTF8Value();
  }
  return out;
}

struct SavedDoc {
  QPDF q;
  explicit SavedDoc(const std::string& path) { q.processFile(path.c_str()); }
  QPDFObjectHandle Props() { return q.getRoot().getKey("/OCProperties"); }
  QPDFObjectHandle Config() { return Props().getKey("/D"); }
  std::string FieldNames() {
    return FieldList([](QPDFObjectHandle f) { return f.getKey("/T").getUTF8Value(); });
  }
  template <class F>
  std::string FieldList(F f) {
    QPDFObjectHandle fields = q.getRoot().getKey("/AcroForm").getKey("/Fields");
    if (!fields.isArray()) return "none";
    std::string out;
    for (auto& field : fields.getArrayAsVector()) out += (out.empty() ? "" : " ") + f(field);
    return out;
  }
};

}  // namespace

TEST(HostDocStructure, LayersOfInsertedPagesKeepTheirDefaultsOrderAndLocks) {
  const std::string dir = ScratchDir("ocprops");
  MakeLayered(dir + "/layers.pdf");
  MakeLayered(dir + "/baseoff.pdf", true);
  MakePdf(dir + "/plain.pdf", 1);
  DocPtr layers(OpenDoc(dir + "/layers.pdf"));

  // All pages into a new document: the used groups, "Hidden" still off and locked.
  {
    DocPtr made(PDDocCreate());
    PDDocInsertPages(made.get(), PDBeforeFirstPage, layers.get(), 0, 2, 0, nullptr, nullptr, nullptr, nullptr);
    SaveDoc(made.get(), dir + "/all.pdf");
    SavedDoc out(dir + "/all.pdf");
    EXPECT_EQ(Names(out.Props().getKey("/OCGs")), "Shown Hidden");
    EXPECT_EQ(Names(out.Config().getKey("/OFF")), "Hidden");
    EXPECT_EQ(Names(out.Config().getKey("/Order")), "Art Shown Hidden");
    EXPECT_EQ(Names(out.Config().getKey("/Locked")), "Hidden");
    // The page's /OC mark names the group the catalog lists.
    QPDFObjectHandle first = out.q.getAllPages()[0];
    QPDFObjectHandle mark = first.getKey("/Resources").getKey("/Properties").getKey("/oc2");
    EXPECT_EQ(mark.getObjGen(), out.Props().getKey("/OCGs").getArrayItem(1).getObjGen());
  }
  // Only page 1, as work copies without annotations: "Hidden" is not used, so it does not come.
  {
    DocPtr made(PDDocCreate());
    PDDocInsertPages(made.get(), PDBeforeFirstPage, layers.get(), 1, 1, PDInsertWithoutAnnots, nullptr, nullptr,
                     nullptr, nullptr);
    SaveDoc(made.get(), dir + "/one.pdf");
    SavedDoc out(dir + "/one.pdf");
    EXPECT_EQ(Names(out.Props().getKey("/OCGs")), "Shown");
    EXPECT_EQ(Names(out.Config().getKey("/OFF")), "none");
    EXPECT_EQ(Names(out.Config().getKey("/Order")), "Art Shown");
  }
  // Pages of two files meet: the second file's groups join the first's, its
  // defaults stated in the target's terms (the first file has no base state).
  {
    DocPtr target(OpenDoc(dir + "/layers.pdf"));
    DocPtr baseOff(OpenDoc(dir + "/baseoff.pdf"));
    DocPtr plain(OpenDoc(dir + "/plain.pdf"));
    PDDocInsertPages(target.get(), PDLastPage, baseOff.get(), 0, 2, PDInsertAll, nullptr, nullptr, nullptr, nullptr);
    PDDocInsertPages(target.get(), PDLastPage, plain.get(), 0, 1, PDInsertAll, nullptr, nullptr, nullptr, nullptr);
    SaveDoc(target.get(), dir + "/merged.pdf");
    ASSERT_TRUE(QpdfCheck(dir + "/merged.pdf"));
    SavedDoc out(dir + "/merged.pdf");
    EXPECT_EQ(Names(out.Props().getKey("/OCGs")), "Shown Hidden Unused Shown Hidden");
    EXPECT_EQ(Names(out.Config().getKey("/OFF")), "Hidden Unused Hidden");
    EXPECT_EQ(Names(out.Config().getKey("/Order")), "Art Shown Hidden Unused Art Shown Hidden");
    EXPECT_EQ(Names(out.Config().getKey("/Locked")), "Hidden Unused Hidden");
    EXPECT_FALSE(out.Config().hasKey("/BaseState"));
  }
}

TEST(HostDocStructure, WidgetsThatComeAlongAreFieldsOfTheTargetsForm) {
  const std::string dir = ScratchDir("acroform");
  MakeForm(dir + "/a.pdf", {"name"}, "/Helv 12 Tf 0 g");
  MakeForm(dir + "/b.pdf", {"name"}, "/Helv 9 Tf 1 0 0 rg");
  DocPtr a(OpenDoc(dir + "/a.pdf"));
  DocPtr b(OpenDoc(dir + "/b.pdf"));

  // Into a new document: the field with its value and the form's defaults.
  {
    DocPtr made(PDDocCreate());
    PDDocInsertPages(made.get(), PDBeforeFirstPage, b.get(), 0, 1, 0, nullptr, nullptr, nullptr, nullptr);
    SaveDoc(made.get(), dir + "/new.pdf");
    SavedDoc out(dir + "/new.pdf");
    EXPECT_EQ(out.FieldNames(), "name");
    QPDFObjectHandle form = out.q.getRoot().getKey("/AcroForm");
    EXPECT_EQ(form.getKey("/DA").getUTF8Value(), "/Helv 9 Tf 1 0 0 rg");
    EXPECT_TRUE(form.getKey("/DR").getKey("/Font").getKey("/Helv").isDictionary());
    QPDFObjectHandle field = form.getKey("/Fields").getArrayItem(0);
    EXPECT_EQ(field.getKey("/V").getUTF8Value(), "filled");
    QPDFObjectHandle page = out.q.getAllPages()[0];
    EXPECT_EQ(field.getObjGen(), page.getKey("/Annots").getArrayItem(0).getObjGen());
  }
  // Into a document with a field of the same name, twice (the second through
  // an intermediate copy): each arrival gets a name of its own and keeps its
  // own appearance where the target's form default differs.
  {
    DocPtr target(OpenDoc(dir + "/a.pdf"));
    PDDocInsertPages(target.get(), PDLastPage, b.get(), 0, 1, PDInsertAll, nullptr, nullptr, nullptr, nullptr);
    PDDocInsertPages(target.get(), PDLastPage, b.get(), 0, 1, PDInsertAll, nullptr, nullptr, nullptr, nullptr);
    SaveDoc(target.get(), dir + "/merged.pdf");
    ASSERT_TRUE(QpdfCheck(dir + "/merged.pdf"));
    SavedDoc out(dir + "/merged.pdf");
    EXPECT_EQ(out.FieldNames(), "name name_2 name_3");
    EXPECT_EQ(out.FieldList([](QPDFObjectHandle f) {
      return f.hasKey("/DA") ? f.getKey("/DA").getUTF8Value() : std::string("-");
    }),
              "- /Helv 9 Tf 1 0 0 rg /Helv 9 Tf 1 0 0 rg");
  }
  // Work copies whose widgets are only drawn, and copies without annotations, join no form.
  for (const ASUns16 flags : {PDInsertWithoutForm, PDInsertWithoutAnnots}) {
    DocPtr made(PDDocCreate());
    PDDocInsertPages(made.get(), PDBeforeFirstPage, b.get(), 0, 1, flags, nullptr, nullptr, nullptr, nullptr);
    SaveDoc(made.get(), dir + "/work.pdf");
    SavedDoc out(dir + "/work.pdf");
    EXPECT_FALSE(out.q.getRoot().hasKey("/AcroForm")) << flags;
  }
}

// Order arrays that are graphs rather than trees (a list that holds itself;
// thirty lists each holding the next one twice, a billion paths) are read
// one list at a time: each nested list comes once, a list met again is left
// out, and the insertion ends at once instead of walking every path.
TEST(HostDocStructure, LayerOrdersThatRepeatTheirListsAreReadOnce) {
  const std::string dir = ScratchDir("ocorder-loops");
  MakeLayered(dir + "/loops.pdf", false, [](QPDF& q, QPDFObjectHandle shown, QPDFObjectHandle hidden) {
    QPDFObjectHandle self = q.makeIndirectObject(QPDFObjectHandle::newArray());
    self.appendItem(QPDFObjectHandle::newUnicodeString("Loop"));
    self.appendItem(self);
    self.appendItem(shown);
    QPDFObjectHandle next = q.makeIndirectObject(QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{hidden}));
    for (int i = 0; i < 30; ++i)
      next = q.makeIndirectObject(QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{next, next}));
    return QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{self, next});
  });
  std::string chain = "Hidden";
  for (int i = 0; i < 30; ++i) chain = "[" + chain + "]";
  DocPtr layers(OpenDoc(dir + "/loops.pdf"));
  DocPtr made(PDDocCreate());
  PDDocInsertPages(made.get(), PDBeforeFirstPage, layers.get(), 0, 2, 0, nullptr, nullptr, nullptr, nullptr);
  SaveDoc(made.get(), dir + "/out.pdf");
  ASSERT_TRUE(QpdfCheck(dir + "/out.pdf"));
  SavedDoc out(dir + "/out.pdf");
  EXPECT_EQ(Names(out.Config().getKey("/Order")), "[Loop Shown] [" + chain + "]");
}

// Fields of one name arriving together are numbered on from the last number
// given, past the names the target already has.
TEST(HostDocStructure, FieldsOfOneNameAreNumberedOnPastTakenNames) {
  const std::string dir = ScratchDir("acroform-names");
  MakeForm(dir + "/target.pdf", {"x", "x_3"}, "/Helv 12 Tf 0 g");
  MakeForm(dir + "/many.pdf", {"x", "x", "x", "x", "y", "y"}, "/Helv 12 Tf 0 g");
  DocPtr target(OpenDoc(dir + "/target.pdf"));
  DocPtr many(OpenDoc(dir + "/many.pdf"));
  PDDocInsertPages(target.get(), PDLastPage, many.get(), 0, 1, PDInsertAll, nullptr, nullptr, nullptr, nullptr);
  SaveDoc(target.get(), dir + "/out.pdf");
  SavedDoc out(dir + "/out.pdf");
  EXPECT_EQ(out.FieldNames(), "x x_3 x_2 x_4 x_5 x_6 y y_2");
}
