// Opening files and web addresses with the desktop's default applications.
//
// The opener is xdg-open, started detached and without a shell. Tests and the
// dialog framework's platform layer can put another opener in its place.
#pragma once

// Opens the target (an absolute path, or an http/https address) with the
// desktop. 1 when the opener was started; 0 when it is missing or failed.
int ZvOpenWithSystem(const char* target);

// Replaces the opener; null restores xdg-open. Answers the previous opener.
using ZvSystemOpener = int (*)(const char* target);
ZvSystemOpener ZvSetSystemOpener(ZvSystemOpener opener);
