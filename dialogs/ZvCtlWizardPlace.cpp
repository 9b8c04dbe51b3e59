// Where the pages of a wizard open: see ZvCtlWizardPlace.h.
#include "dialogs/ZvCtlWizardPlace.h"

#include <map>
#include <string>
#include <utility>

#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlTypes.h"
#include "host/api/HostException.h"

namespace {

struct SPlace {
  bool known = false;  // false: the host has none either
  int x = 0, y = 0;
};

// The places of this run by wizard, each asked of the host once.
std::map<std::string, SPlace>& Places() {
  static std::map<std::string, SPlace> places;
  return places;
}

SPlace& PlaceOf(const char* wizard) {
  auto [at, added] = Places().try_emplace(wizard);
  if (added) at->second.known = ZvCtlGetHost().LoadPlace(wizard, &at->second.x, &at->second.y);
  return at->second;
}

}  // namespace

void ZvCtlDataSetWizard(SZvCtlData* data, const char* wizard) { data->wizard = wizard; }

bool ZvCtlWizardPlace(const char* wizard, int* x, int* y) {
  if (wizard == nullptr) return false;
  const SPlace& place = PlaceOf(wizard);
  if (!place.known) return false;
  *x = place.x;
  *y = place.y;
  return true;
}

void ZvCtlKeepWizardPlace(const char* wizard, int x, int y) {
  if (wizard == nullptr) return;
  SPlace& place = PlaceOf(wizard);
  if (place.known && place.x == x && place.y == y) return;
  place = SPlace{true, x, y};
  // A place the settings cannot take now (a store another program damaged)
  // still holds for the rest of the run.
  try {
    ZvCtlGetHost().StorePlace(wizard, x, y);
  } catch (const HostException&) {
  }
}

void ZvCtlForgetWizardPlaces() { Places().clear(); }
