// Record types that the entries of the host tables take or return beyond the
// basics of ASTypes.h (Cos objects, page and document records, callbacks of
// notifications). Each host module adds the types of its own entries here or
// in a header included from here.
#pragma once

#include "ASTypes.h"
#include "HostTable.h"
#include "HostErrorCodes.h"
#include "ASFileTypes.h"
#include "CosTypes.h"
#include "PDTypes.h"
#include "Notifications.h"
#include "AVTypes.h"
#include "AVNotifications.h"
#include "PDEditTypes.h"
