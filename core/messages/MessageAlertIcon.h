// The icon of an alert of a kind, as the host numbers its alert icons
// (kAVAlertNote, kAVAlertCaution, kAVAlertStop, kAVAlertQuestion for a
// question): the one choice of an alert's icon, which the host's alerts and
// the dialogs' own alert windows both take.
#pragma once

#include "core/messages/MessageOutput.h"

ASInt32 MessageAlertIcon(EAutoMessageType kind);
