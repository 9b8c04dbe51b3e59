// The language dialogs: the change-language dialog that stores the user's
// choice of language (it takes effect when the plug-in next starts), and the
// translators' message-testing dialog that loads a test table from a folder
// of spreadsheets, looks keys up in it and switches the plug-in to read its
// texts from that folder.
#pragma once

#include <string>

#include "dialogs/ZvCtlTypes.h"

struct SMessageTable;

// The change-language dialog over the languages of the table that have
// texts: a pull-down exported as a list atom under "Lang", first the
// "Default" item when offerDefault is set, then each language as its native
// name and its code ("English (en)"). The caller owns the description.
SZvCtlDialog* NewChangeLanguageDialog(SMessageTable* table, bool offerDefault);

// Runs the change-language dialog, starting at the stored language ("Default"
// when none is stored and it is offered, else "en"). Without a table, one is
// loaded with every language of the control resource ("Internal error:
// language resources not found!" and 0 when that fails). 1 when a new choice
// was stored ("Default" stores the empty code); 0 for Cancel or when the
// stored language was chosen again. positions (lent, may be null) keeps the
// dialog's place.
int RunLangUI(SMessageTable* table, int control, const char* unused, int offerDefault, SZvCab* positions);

// The language chosen in a change-language dialog over table started at the
// given language, without storing it: the code, "Default", or the empty text
// for Cancel. Used by the message-testing dialog for its test table.
std::string RunLangUIForTable(SMessageTable* table, bool offerDefault, const char* initial, SZvCab* positions);

// The translators' "Internal message setup" dialog; 1 when it ended with OK.
int RunGenMsgUI(const char* name, const char* unused);
// The message-testing dialog's own table (null until "Load tables" made one).
SMessageTable* GenMsgTestTable();
// Frees the test table and the dialog's remembered values (end of process, tests).
void GenMsgReset();
