// Insertion flags of PDDocInsertPages beyond the common ones of PDTypes.h.
#pragma once

#include "ASTypes.h"

// The pages come without their annotations and article beads. For copies that
// are only read for their content, such as an imposition's work pages.
inline constexpr ASUns16 PDInsertWithoutAnnots = 0x0100;
// The pages' widgets come as annotations, but their fields do not join the
// target's form: for work pages that are drawn onto sheets and deleted.
inline constexpr ASUns16 PDInsertWithoutForm = 0x0200;
