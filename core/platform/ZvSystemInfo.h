// Who and where: the machine's and the user's names, and the user's
// preferred languages, from the system and the environment.
#pragma once

#include <string>
#include <vector>

// The machine's host name (gethostname); empty when the system gives none.
std::string ZvMachineName();

// The user's home folder: $HOME when it is an absolute path, else the
// password entry's folder, else "/".
std::string ZvHomeFolder();

// The user's login name (the password entry of the effective user, else
// $USER or $LOGNAME); empty when none is known.
std::string ZvUserName();

// The user's languages, most preferred first, from $LANGUAGE (a list
// separated by ":"), else the first set of $LC_ALL, $LC_MESSAGES and $LANG.
// Each is the locale name without its encoding and modifier ("de_CH.UTF-8"
// gives "de_CH"); "C" and "POSIX" give "en". Never empty: "en" at the least.
std::vector<std::string> ZvPreferredLanguages();

// The memory the machine has available for new work, in bytes: the
// system's MemAvailable (free memory plus what it can reclaim), else its
// free pages; -1 when neither is known. A value set with
// ZvSetAvailableMemoryForTests (0 clears it) is answered instead.
long long ZvAvailableMemoryBytes();
void ZvSetAvailableMemoryForTests(long long bytes);
