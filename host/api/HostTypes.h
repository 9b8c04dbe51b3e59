// Record types that the entries of the host tables take or return beyond the
// basics of ASTypes.h (Cos objects, page and document records, callbacks of
// notifications). Each host module adds the types of its own entries here or
// in a header included from here.
#pragma once

#include "ASTypes.h"
#include "HostTable.h"

// The host version record filled by the view table's AVAppGetVersionEx
// (position 587 of "AcroView" from version 0xC0000 on): the caller sets size
// to 24 and the four numbers to 0.
struct AVAppVersionRec {
  ASSize_t size;
  ASUns32 major;
  ASUns32 minor;
  ASUns32 micro;
  ASUns32 build;
};
static_assert(sizeof(AVAppVersionRec) == 24, "the version record is 24 bytes");

#include "HostErrorCodes.h"
#include "ASFileTypes.h"
#include "CosTypes.h"
#include "PDTypes.h"
#include "Notifications.h"
