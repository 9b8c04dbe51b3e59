// Helpers shared by the PDF services' tests: the English message texts from
// the message source, and running outside checks (qpdf, poppler) on files.
#pragma once

#include <string>

// Fills the system message table from resources/messages/en.txt.
void UseEnglishMessages();

// Runs a shell command line built by the test itself; answers its exit status
// and puts its standard output into *out when given.
int RunCommand(const std::string& command, std::string* out = nullptr);

// A fresh empty folder for the test's files, under the build folder.
std::string TestFolder(const std::string& name);
