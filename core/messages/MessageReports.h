// Reports of the message tables about faulty keys and texts (used inside the
// messages module only).
//
// Both kinds set gAuto1NoStringLookup while they are shown and swallow any
// error of the alert, so a report never stops the lookup that made it.
#pragma once

#include <string>

// An error message: what, a line feed and the key; shown in every mode.
void FirmReport(const char* what, const char* key);

// Only in debug mode: a question with the report (cut to 1,999 characters) whose
// Cancel switches debug mode off; during automated runs it answers no.
void LightReport(const std::string& what);

// The installer's build handles faulty keys as the plug-in does but shows no
// firm report (see SetMessageResourcesPlainOnly).
void SetFirmMessageReportsSilent(bool on);
