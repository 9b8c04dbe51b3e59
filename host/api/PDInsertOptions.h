// An insertion flag of PDDocInsertPages beyond the common ones of PDTypes.h:
// the pages come without their annotations and article beads. For copies that
// are only read for their content, such as an imposition's work pages.
#pragma once

#include "ASTypes.h"

inline constexpr ASUns16 PDInsertWithoutAnnots = 0x0100;
