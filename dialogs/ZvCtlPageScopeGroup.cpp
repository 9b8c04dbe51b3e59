// The page-scope group bound to the "Source:Range:" parameters: the stock
// page-scope element with those keys, sized for a document window's page
// count.
#include "dialogs/ZvCtlPageScope.h"

#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlStockRadios.h"

namespace {

// The page total of a group built without a document: wide enough for any.
constexpr ASInt32 kUnknownPageTotal = 999999;

SZvCtlElem* AddPageScope(SZvCtlDialog* dialog, std::uint32_t groupFlags, SZvCtlElem* parent, AVDoc doc,
                         std::uint32_t scopeFlags, const char* triangleKey, ZvCtlActionCallback callback,
                         void* userData) {
  ZvCtlHost& host = ZvCtlGetHost();
  const ASInt32 total = doc ? host.DocPageCount(doc) : kUnknownPageTotal;
  const ASInt32 current = doc ? host.DocCurrentPage(doc) : 0;
  SZvCtlElem* ofPages = nullptr;
  SZvCtlElem* group = ZvCtlStock_PageScope1(dialog, groupFlags, parent, total, current, current, scopeFlags,
                                            "Source:Range:RangeType", "Source:Range:From", "Source:Range:To",
                                            "Source:Range:EvenOdd", triangleKey, &ofPages, callback, userData);
  // Built without a document (a palette), the page total follows the front
  // document: at the open and whenever another document comes to the front.
  if (!doc && ofPages) {
    ZvCtlSetActionCallback(ofPages, zvCtlTrigInit, ZvCtlStock_PageScope2_OfPagesInitialise, nullptr);
    ZvCtlSetActionCallback(ofPages, zvCtlTrigFrontDocChanged, ZvCtlStock_PageScope2_OfPagesInitialise, nullptr);
  }
  return group;
}

}  // namespace

SZvCtlElem* ZvCtlStock_PageScope2(SZvCtlDialog* dialog, std::uint32_t groupFlags, SZvCtlElem* parent, AVDoc doc,
                                  std::uint32_t scopeFlags, ZvCtlActionCallback callback, void* userData) {
  return AddPageScope(dialog, groupFlags, parent, doc, scopeFlags, nullptr, callback, userData);
}

SZvCtlElem* ZvCtlStock_PageScope2Triangle(SZvCtlDialog* dialog, std::uint32_t groupFlags, SZvCtlElem* parent, AVDoc doc,
                                          std::uint32_t scopeFlags, const char* triangleKey,
                                          ZvCtlActionCallback callback, void* userData) {
  return AddPageScope(dialog, groupFlags, parent, doc, scopeFlags, triangleKey, callback, userData);
}
