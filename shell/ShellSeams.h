// Binds the plug-in's subsystems to each other where a lower one offers a
// seam: the dialog framework's status box to the page loops, the commands and
// automatic stamping; the general preferences reader and the command lists
// of documents to the stamping of inserted pages. Lives in the plug-in so that
// the dialogs, the PDF services and the command system need not know each other.
#pragma once

// Registers the status box with the page loops, the command system and the
// stamping of pages (call once at start-up).
void RegisterStatusBoxSeams();
// Registers the general preferences reader and the command-list hooks with
// the stamping of pages (call once at start-up, after the preferences are read).
void RegisterStampingSeams();
// Gives the preferences dialog the language dialogs (call once at start-up).
void RegisterLanguageSeams();
