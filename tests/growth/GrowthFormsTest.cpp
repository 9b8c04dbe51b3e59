// Growth of the readers of forms and resources: the OPI search and copies
// over forms that share one resource dictionary naming all of them (with
// OPI and fonts, and without: only the search), over a chain of forms deeper
// than the search goes, the same through the resource merge of a sheet, the
// minimal resources given to forms that draw with their page's, merging
// clashing resources, and deep copies into another document.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GrowthSupport.h"
#include "PdfTestSupport.h"
#include "engine/ResourceMerge.h"
#include "pdf/ContentWorkarounds.h"
#include "pdf/CosCopy.h"
#include "pdf/PageAccess.h"
#include "pdf/PdfAtoms.h"

namespace {

ASAtom Name(const std::string& text) { return ASAtomFromString(text.c_str()); }

// The one family of generated names (of forms, fonts, resources): names are
// atoms, so every case shares these (and keeps within kLargestNamed).
std::string Numbered(std::size_t i) { return "N" + std::to_string(i); }

// A new document for one run, kept alive by the work that reads it.
struct GrowthDoc {
  DocPtr doc{PDDocCreate()};
  CosDoc cos = PDDocGetCosDoc(doc.get());

  CosObj Font(const std::string& base) const {
    const CosObj font = CosNewDict(cos, true, 3);
    CosDictPut(font, atom.Type, CosNewName(cos, false, atom.Font));
    CosDictPut(font, atom.BaseFont, CosNewName(cos, false, Name(base)));
    return font;
  }
  // A direct font dictionary holding the one font as /F1.
  CosObj OneFont(const std::string& base) const {
    const CosObj fonts = CosNewDict(cos, false, 1);
    CosDictPut(fonts, ASAtomFromString("F1"), Font(base));
    return fonts;
  }
  // A form drawing the text, with OPI when asked, and the given resources
  // (none when null).
  CosObj Form(const std::string& text, bool opi, CosObj resources) const {
    const CosObj dict = CosNewDict(cos, false, 5);
    CosDictPut(dict, atom.Type, CosNewName(cos, false, atom.XObject));
    CosDictPut(dict, atom.Subtype, CosNewName(cos, false, atom.Form));
    if (opi) CosDictPut(dict, atom.OPI, CosNewDict(cos, false, 1));
    if (CosObjGetType(resources) != CosNull) CosDictPut(dict, atom.Resources, resources);
    ASStm data = ASMemStmRdOpen(text.data(), text.size());
    const CosObj form = CosNewStream(cos, true, data, 0, false, dict, CosNewNull(), static_cast<ASInt32>(text.size()));
    ASStmClose(data);
    return form;
  }
};

// `size` forms that all have one indirect resource dictionary: a font and
// an XObject dictionary naming every form. Answers that XObject dictionary.
CosObj SharedResourceForms(const GrowthDoc& d, std::size_t size, bool opi) {
  const CosObj resources = CosNewDict(d.cos, true, 2);
  CosDictPut(resources, atom.Font, d.OneFont("Helvetica"));
  const CosObj xobjects = CosNewDict(d.cos, false, static_cast<ASInt32>(size));
  CosDictPut(resources, atom.XObject, xobjects);
  for (std::size_t i = 0; i < size; ++i)
    CosDictPut(xobjects, Name(Numbered(i)), d.Form("BT /F1 12 Tf (x) Tj ET", opi, resources));
  return xobjects;
}

// The OPI repair as the resource merge runs it, with its own table.
CosObj RepairOnce(CosObj xobjects) {
  ElementSeenTablePtr table(NewElementSeenTableWithExtra(2));
  ElementSeenTableUseHashCall(table.get());
  return RepairOPIXObjects(table.get(), xobjects);
}

TEST(GrowthForms, OPISearchAndCopies) {
  InitGlobalAtomTable();
  growth::ExpectLinear(
      "OPI copies of forms sharing one resource dictionary",
      [](std::size_t size) {
        auto d = std::make_shared<GrowthDoc>();
        const CosObj xobjects = SharedResourceForms(*d, size, true);
        return [d, xobjects, size] {
          const CosObj repaired = RepairOnce(xobjects);
          EXPECT_FALSE(CosObjEqual(repaired, xobjects));
          EXPECT_EQ(DictCountElements(repaired), static_cast<ASInt32>(size));
        };
      },
      100, growth::kLargestNamed);
  growth::ExpectLinear(
      "OPI search over forms without OPI sharing one resource dictionary",
      [](std::size_t size) {
        auto d = std::make_shared<GrowthDoc>();
        const CosObj xobjects = SharedResourceForms(*d, size, false);
        return [d, xobjects] { EXPECT_TRUE(CosObjEqual(RepairOnce(xobjects), xobjects)); };
      },
      100, growth::kLargestNamed);
  growth::ExpectLinear(
      "OPI search over a chain of forms the page names, each naming the next three times",
      [](std::size_t size) {
        auto d = std::make_shared<GrowthDoc>();
        // Form i names form i + 1; the last has OPI and a font, beyond the
        // search's depth for all but the last few forms; the page names
        // every form.
        std::vector<CosObj> forms;
        for (std::size_t i = 0; i < size; ++i) {
          const CosObj resources = CosNewDict(d->cos, false, 2);
          if (i + 1 == size) CosDictPut(resources, atom.Font, d->OneFont("Helvetica"));
          CosDictPut(resources, atom.XObject, CosNewDict(d->cos, false, 3));
          forms.push_back(d->Form("0 g", i + 1 == size, resources));
        }
        for (std::size_t i = 0; i + 1 < size; ++i) {
          const CosObj xobjects = CosDictGet(CosDictGet(CosStreamDict(forms[i]), atom.Resources), atom.XObject);
          for (int k = 0; k < 3; ++k) CosDictPut(xobjects, Name(Numbered(k)), forms[i + 1]);
        }
        const CosObj top = CosNewDict(d->cos, false, static_cast<ASInt32>(size));
        for (std::size_t i = 0; i < size; ++i) CosDictPut(top, Name(Numbered(i)), forms[i]);
        return [d, top] { EXPECT_FALSE(CosObjEqual(RepairOnce(top), top)); };
      },
      500, growth::kLargestNamed);
  growth::ExpectLinear(
      "OPI copies through the resource merge of a sheet",
      [](std::size_t size) {
        auto d = std::make_shared<GrowthDoc>();
        // The page draws with the resources its forms share.
        const CosObj page = CosDictGet(
            CosStreamDict(CosDictGet(SharedResourceForms(*d, size, true), Name(Numbered(0)))), atom.Resources);
        return [d, page, size] {
          SMergeOPIAnswers answers;  // a run's, made afresh for each measured run
          MergeResourceInfoPtr merger(NewMergeResourceInfo(d->doc.get(), &answers));
          CosObj renames;
          MergeResourceDict(merger.get(), page, &renames);
          EXPECT_EQ(DictCountElements(CosDictGet(MergeResourceCurrent(merger.get()), atom.XObject)),
                    static_cast<ASInt32>(size));
        };
      },
      100, growth::kLargestNamed);
}

TEST(GrowthForms, ResourceMergesAndCopies) {
  InitGlobalAtomTable();
  growth::ExpectLinear(
      "minimal resources of forms that draw with their page's",
      [](std::size_t size) {
        auto d = std::make_shared<GrowthDoc>();
        // The page's resources: a font per form; each form names its own.
        const CosObj page = CosNewDict(d->cos, false, 2);
        const CosObj fonts = CosNewDict(d->cos, false, static_cast<ASInt32>(size));
        const CosObj xobjects = CosNewDict(d->cos, false, static_cast<ASInt32>(size));
        CosDictPut(page, atom.Font, fonts);
        CosDictPut(page, atom.XObject, xobjects);
        for (std::size_t i = 0; i < size; ++i) {
          const std::string name = Numbered(i);
          CosDictPut(fonts, Name(name), d->Font("Helvetica"));
          CosDictPut(xobjects, Name(Numbered(i)), d->Form("BT /" + name + " 12 Tf (x) Tj ET", false, CosNewNull()));
        }
        return [d, page, xobjects] {
          SMergeOPIAnswers answers;  // a run's, made afresh for each measured run
          MergeResourceInfoPtr merger(NewMergeResourceInfo(d->doc.get(), &answers));
          CosObj renames;
          MergeResourceDict(merger.get(), page, &renames);
          const CosObj first = CosDictGet(xobjects, Name(Numbered(0)));
          EXPECT_EQ(DictCountElements(CosDictGet(CosDictGet(CosStreamDict(first), atom.Resources), atom.Font)), 1);
        };
      },
      400, growth::kLargestNamed);
  growth::ExpectLinear(
      "merging resources whose names clash",
      [](std::size_t size) {
        auto d = std::make_shared<GrowthDoc>();
        std::vector<CosObj> pages;
        for (std::size_t i = 0; i < size; ++i) {
          const CosObj page = CosNewDict(d->cos, false, 1);
          CosDictPut(page, atom.Font, d->OneFont(Numbered(i)));
          pages.push_back(page);
        }
        return [d, pages, size] {
          SMergeOPIAnswers answers;  // a run's, made afresh for each measured run
          MergeResourceInfoPtr merger(NewMergeResourceInfo(d->doc.get(), &answers));
          for (const CosObj page : pages) {
            CosObj renames;
            MergeResourceDict(merger.get(), page, &renames);
            if (CosObjGetType(renames) == CosDict) CosObjDestroy(renames);
          }
          EXPECT_EQ(DictCountElements(CosDictGet(MergeResourceCurrent(merger.get()), atom.Font)),
                    static_cast<ASInt32>(size));
        };
      },
      200, growth::kLargestNamed);
  growth::ExpectLinear(
      "deep copy into another document",
      [](std::size_t size) {
        auto d = std::make_shared<GrowthDoc>();
        auto target = std::make_shared<GrowthDoc>();
        // A resource dictionary of `size` fonts and forms, each its own.
        const CosObj resources = CosNewDict(d->cos, true, 2);
        const CosObj fonts = CosNewDict(d->cos, false, static_cast<ASInt32>(size));
        const CosObj xobjects = CosNewDict(d->cos, false, static_cast<ASInt32>(size));
        CosDictPut(resources, atom.Font, fonts);
        CosDictPut(resources, atom.XObject, xobjects);
        for (std::size_t i = 0; i < size; ++i) {
          CosDictPut(fonts, Name(Numbered(i)), d->Font(Numbered(i)));
          CosDictPut(xobjects, Name(Numbered(i)), d->Form("0 g", false, CosNewNull()));
        }
        return [d, target, resources, size] {
          const CosObj copy = CloneObject(target->cos, resources);
          EXPECT_EQ(DictCountElements(CosDictGet(copy, atom.XObject)), static_cast<ASInt32>(size));
        };
      },
      800, growth::kLargestNamed);
}

}  // namespace
