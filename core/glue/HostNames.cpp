// The host's table of names and its budget: see HostNames.h.
#include "core/glue/HostNames.h"

#include <string>

#include "core/glue/HostGlue.h"
#include "core/messages/MessageTable.h"
#include "host/api/HostCalls.h"

namespace {

// The table's count as last seen: the table only grows, so this is never
// above the count, and a name made with a number at or past it tells the
// count at once (the newest name has the highest number).
std::size_t gNamesSeen = 0;

// True when the number is a name of the table: its text names it back (a
// table may answer a number it never gave with a text of its own, such as
// "?", or with none).
bool NumberNamesText(std::size_t number) {
  if (number >= kZvHostNamesCapacity) return false;
  const char* text = ASAtomGetString(static_cast<ASAtom>(number));
  return text != nullptr && ASAtomExistsForString(text) && ASAtomFromString(text) == number;
}

bool NearlyFull(std::size_t names) { return names + kZvNamesKeptForHost >= kZvHostNamesCapacity; }

}  // namespace

std::size_t ZvHostNamesInUse() {
  // The first number that names no text, searched from the count last seen.
  std::size_t low = gNamesSeen;  // every number below names a text
  if (!NumberNamesText(low)) return low;
  std::size_t high = kZvHostNamesCapacity;  // names no text
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (NumberNamesText(middle)) low = middle;
    else high = middle;
  }
  gNamesSeen = high;
  return high;
}

std::size_t ZvNamesLeftForInput() {
  const std::size_t used = ZvHostNamesInUse();
  const std::size_t limit = kZvHostNamesCapacity - kZvNamesKeptForProgram;
  return used < limit ? limit - used : 0;
}

std::string ZvNamesInputRefusal(std::size_t fresh, const std::string& what) {
  const std::size_t left = ZvNamesLeftForInput();
  if (fresh <= left) return {};
  return FormatSystemMessage("zvnames.input.full",
                             {what, static_cast<unsigned long>(fresh), static_cast<unsigned long>(left),
                              static_cast<unsigned long>(kZvHostNamesCapacity)});
}

std::size_t ZvNamesNewAmongNumbers(std::size_t count) {
  std::size_t fresh = 0;
  for (std::size_t n = 0; n < count; ++n)
    if (!ASAtomExistsForString(std::to_string(n).c_str())) ++fresh;
  return fresh;
}

ASAtom ZvNameMake(const char* text) {
  if (text != nullptr && NearlyFull(gNamesSeen) && !ASAtomExistsForString(text) && NearlyFull(ZvHostNamesInUse())) {
    const std::string message =
        FormatSystemMessage("zvnames.store.full",
                            {static_cast<unsigned long>(gNamesSeen), static_cast<unsigned long>(kZvHostNamesCapacity)});
    ASRaise(ASRegisterErrorStringForText(message.c_str()));
  }
  const ASAtom atom = ASAtomFromString(text);
  if (atom != ASAtomNull && atom >= gNamesSeen) gNamesSeen = static_cast<std::size_t>(atom) + 1;
  return atom;
}
