// The user's language choice and the translator's message folder, kept in
// the sub-cabinet "lang" of the persistent cabinet "general": "common" is the
// chosen language code (empty: follow the system), "msgdir" the translator's
// message folder (a leading "*" keeps it but switches it off).
//
// Each call opens "general" afresh in the user's settings folder and frees it
// before it returns, so the file on disk is always what counts.
#pragma once

#include <cstddef>

// The stored language code and message folder (folder may be null), each at
// most size - 1 bytes and terminated; empty when not stored. Never fails.
void GetUserLang(const char* unused, char* code, size_t codeSize, char* folder, size_t folderSize);

// Store the language code or the message folder and write the file at once;
// 1 when written.
int SetUserLang(const char* unused, const char* code);
int SetMessageDirFolder(const char* unused, const char* folder);
