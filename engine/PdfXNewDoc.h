// New documents that keep a source's PDF/X identification: the creator lives
// with the other PDF/X settings (engine/ImposeSettings.h).
#pragma once

#include "engine/ImposeSettings.h"
