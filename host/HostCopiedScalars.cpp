// The numbers and names of objects copied in from other documents, one
// object per value.
//
// qpdf copies every direct number and name of a foreign object into an
// object of its own (about 150 bytes each). A document set in thousands of
// embedded font subsets, a few on each page, brings a widths array of a
// hundred numbers with every font, so an imposition into a new document held
// tens of megabytes of equal numbers. Numbers and names are never changed in
// place (a container takes another object instead), so containers may share
// them, as the page boxes share theirs (BoxNumber): the copies then hold one
// object per value, and the document writes the same text.
#include <string>

#include "HostDocument.h"

namespace zvhost {

QPDFObjectHandle SharedScalar(_t_CosDoc* doc, QPDFObjectHandle h) {
  const auto shared = [&h](auto& table, auto key) {
    if (const auto known = table.find(key); known != table.end()) return known->second;
    if (table.size() < kMostSharedScalars) table.emplace(std::move(key), h);
    return h;
  };
  switch (h.getTypeCode()) {
    case ::ot_integer: return shared(doc->sharedIntegers, h.getIntValue());
    case ::ot_real: return shared(doc->sharedReals, h.getRealValue());
    case ::ot_name: return shared(doc->sharedNames, h.getName());
    default: return QPDFObjectHandle();
  }
}

namespace {

// Shares the scalars directly inside a direct or indirect container and
// inside the direct containers in it.
void ShareWithin(_t_CosDoc* doc, QPDFObjectHandle container, int depth) {
  if (depth > 64) return;
  if (container.isArray()) {
    std::vector<QPDFObjectHandle> items = container.getArrayAsVector();
    for (std::size_t i = 0; i < items.size(); ++i) {
      QPDFObjectHandle& item = items[i];
      if (item.isIndirect()) continue;
      if (item.isArray() || item.isDictionary()) {
        ShareWithin(doc, item, depth + 1);
      } else if (QPDFObjectHandle one = SharedScalar(doc, item);
                 one.isInitialized() && one.getObjectPtr() != item.getObjectPtr()) {
        container.setArrayItem(static_cast<int>(i), one);
      }
    }
  } else if (container.isDictionary()) {
    for (auto& [key, value] : container.getDictAsMap()) {
      if (value.isIndirect()) continue;
      if (value.isArray() || value.isDictionary()) {
        ShareWithin(doc, value, depth + 1);
      } else if (QPDFObjectHandle one = SharedScalar(doc, value);
                 one.isInitialized() && one.getObjectPtr() != value.getObjectPtr()) {
        container.replaceKey(key, one);
      }
    }
  }
}

// Shares the scalars of one object (indirect), but not inside a page's.
void ShareInObject(_t_CosDoc* doc, QPDFObjectHandle h) {
  if (h.isStream()) {
    ShareWithin(doc, h.getDict(), 0);
  } else if (h.isDictionary() && !h.isDictionaryOfType("/Page")) {
    ShareWithin(doc, h, 0);
  } else if (h.isArray()) {
    ShareWithin(doc, h, 0);
  }
}

}  // namespace

void ShareCopiedScalars(_t_CosDoc* doc, QPDFObjGen skip, int firstNew, int lastNew) {
  QPDF& q = *doc->qpdf;
  for (int id = firstNew; id <= lastNew; ++id) {
    if (id == skip.getObj()) continue;
    ShareInObject(doc, q.getObjectByID(id, 0));
  }
}

}  // namespace zvhost
