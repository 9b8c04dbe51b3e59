// Product texts: the names come from the message table so that translations
// can adapt them; the version text is the build's product version (the top
// CMakeLists.txt), which the bundle's package information carries too.
#include "core/messages/ProductString.h"

#include <string>

#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"

namespace {

constexpr const char* kVersionText = ZV_PRODUCT_VERSION;
// The longest product name, in bytes (cut on a whole character).
constexpr std::size_t kLongestName = 199;

std::string NameOf(const char* key, const char* builtIn) {
  std::string name = gSystemMessageTable && KnownMessageInTableByKey(gSystemMessageTable, key)
                         ? GetMessageFromTableByKey(gSystemMessageTable, key)
                         : builtIn;
  name.resize(UTF8CutLength(name.c_str(), name.size(), kLongestName));
  return name;
}

}  // namespace

const char* CurrentProductString(int kind) {
  if (kind < 0 || kind > 4) return "?";
  static std::string built[5];
  static bool done[5] = {};
  if (!done[kind]) {
    switch (kind) {
      case kCurrentProductShortName:
        built[kind] = NameOf("config.productnameshort.vfplus", "Velmar Folidor Diri 5");
        break;
      case kCurrentProductShortNameEllipsis:
        built[kind] = NameOf("config.productnameshort.vfplus", "Velmar Folidor Diri 5") + "...";
        break;
      case kCurrentProductVersion: built[kind] = kVersionText; break;
      default: built[kind] = NameOf("config.productnamebase.vfplus", "Velmar Folidor Diri") + " " + kVersionText; break;
    }
    done[kind] = true;
  }
  return built[kind].c_str();
}
