// Message output: notes, warnings, errors and questions of the system.
//
// This first form writes every message to the standard error stream; the
// output modes, the alert hook and collecting into a cabinet build on it.
#pragma once

// Outputs a note, a warning or an error (UTF-8 text).
void NoteMessageUTF8(const char* text);
void WarnMessageUTF8(const char* text);
void ErrMessageUTF8(const char* text);
