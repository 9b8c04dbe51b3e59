// The icon of an alert of a kind, as the host numbers its alert icons
// (kAVAlertNote, kAVAlertCaution, kAVAlertStop, kAVAlertQuestion for a
// question): the one choice of an alert's icon, which the host's alerts and
// the dialogs' own alert windows both take.
#pragma once

#include "core/messages/MessageOutput.h"

ASInt32 MessageAlertIcon(EAutoMessageType kind);

// The host's one-button alert for a message of the kind, with that kind's
// icon: the one way outside the host to show a message in the host's alert
// (the text is in the platform's native encoding). False where the host
// offers no alert.
bool MessageHostAlert(EAutoMessageType kind, const char* nativeText);
