// Fuzz target for the order-list parser: any text, with a group size and a
// type taken from its first bytes, must be tokenized, counted, filled,
// verified and parsed into group offsets without a read past the end, an
// overflow or a count that disagrees between the passes. Built for libFuzzer
// or with the standalone driver (core/tools/FuzzDriverMain.cpp).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "engine/OrderList.h"
#include "host/HostControl.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    __builtin_printf("order list fuzz: invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    zvhost::HostStartInProcess();
    gAutoMessageMode = 0;  // verification messages go nowhere
    SetMessageNoUserToAsk(true);
    return true;
  }();
  (void)started;
  if (size < 2) return 0;
  const ASInt32 groupSize = 1 + data[0] % 64;
  const ASInt32 type = data[1] % 6;
  const std::string list(reinterpret_cast<const char*>(data) + 2, size - 2);

  const ASInt32 needed = OrderListArrayElementsNeeded(list.c_str());
  Check(needed >= 0 && needed <= kOrderListMaxEntries, "entry count within the limit");
  std::vector<ASInt32> pages(static_cast<std::size_t>(needed) + 1), turns(pages.size());
  const bool filled = OrderListFillArray(list.c_str(), pages.data(), turns.data(), needed);
  bool pageZero = false;
  if (needed > 0) {
    Check(filled, "a counted list fills");
    for (ASInt32 i = 0; i < needed; ++i) {
      pageZero = pageZero || pages[i] == 0;
      // Page 0 is read as a page; the verification refuses it as outside the group.
      Check(pages[i] == -1 || (pages[i] >= 0 && pages[i] <= kOrderListMaxPage), "pages in range");
      Check(turns[i] >= 0 && turns[i] <= 3, "quarter turns in range");
    }
  }
  const bool verified = OrderListVerify(list.c_str(), groupSize, data[0] & 0x80, true);
  Check(!(verified && pageZero), "page 0 refused by the verification");

  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutStringCopy(params.get(), "Order", list.c_str());
  ZvCabPutInt(params.get(), "GroupSize", groupSize);
  ZvCabPutAtom(params.get(), "Type", ASAtomFromString(kOrderListTypeNames[type]));
  OrderInfoPtr info(NewOrderInfo(params.get()));
  if (info) {
    Check(info->count == static_cast<ASInt32>(info->pages.size()), "parsed count");
    const ASInt32 pageCount = groupSize * (1 + data[1] % 4);
    std::vector<ASInt32> offsets(static_cast<std::size_t>(groupSize) + 1);
    for (ASInt32 g = 0; g < pageCount / groupSize; ++g) {
      FillCurrentOffsetArray(pageCount, groupSize, params.get(), g, offsets.data());
      for (ASInt32 k = 1; k <= groupSize; ++k)
        Check(offsets[k] >= -1 && offsets[k] < pageCount, "offsets in the document");
    }
  }
  ASInt32 better = 0;
  OrderListHasBetterGroupSize(params.get(), &better);
  return 0;
}
