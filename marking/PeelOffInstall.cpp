// The peel-off commands' process callbacks (see PeelOffInstall.h).
#include "marking/PeelOffInstall.h"

#include "imposition/PeelOffCommands.h"
#include "marking/StripOff.h"

// Gathers the five StripOff callbacks into one filler record, one slot per kind of content, and
// hands it over once all the slots are set.
void InstallPeelOffProcesses() {
  SPeelOffFillers fillers;
  fillers.pageNumbers = StripOffPageNumbersProcessControlCab;
  fillers.art = StripOffArtProcessControlCab;
  fillers.mask = StripOffMaskProcessControlCab;
  fillers.marks = StripOffMarksProcessControlCab;
  fillers.dataMerge = StripOffDataMergeProcessControlCab;
  InstallPeelOffCommands(fillers);
}
