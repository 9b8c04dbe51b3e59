// Message output to the standard error stream: a note is preceded by "-- ".
#include "core/messages/MessageOutput.h"

#include <cstdio>

void NoteMessageUTF8(const char* text) { std::fprintf(stderr, "-- %s\n", text ? text : ""); }
void WarnMessageUTF8(const char* text) { std::fprintf(stderr, "%s\n", text ? text : ""); }
void ErrMessageUTF8(const char* text) { std::fprintf(stderr, "%s\n", text ? text : ""); }
