// Starting other programs with an argument vector, never through a shell.
//
// Used to open files and addresses with the desktop (xdg-open), by the
// installer to ask a pdfhost for its version and to start it, and to run the
// privileged file helper (pkexec). The program is always named by its full
// path and gets its arguments as they are, so no argument can be read as a
// command or change which program runs.
//
// A program is started only when its path passes the rule of code
// (ESafeFileRule::kCode of host/files/SafeFiles.h: the file and every folder
// on its way belong to this user or root and no other user may write them,
// a sticky folder on the way aside), and the file started is the one that
// passed: it is opened and checked once (ZvOpenProgram) and run from that
// descriptor ("/proc/self/fd/N"), never found again by its path. A program
// the rule refuses is not started (errno EACCES), named on standard error
// with the part refused and its owner.
#pragma once

#include <spawn.h>

#include <cstddef>
#include <string>
#include <vector>

#include "host/files/SafeFiles.h"

// A program opened for starting: the descriptor that passed the rule of code
// and the path it was found by (for messages and the program's argv[0]).
struct SZvProgram {
  SafeFileFd fd;
  std::string path;
  // What to hand to exec or posix_spawn: "/proc/self/fd/N", which names
  // this very file in the started program too once N is inherited (see
  // ZvProgramInherit).
  std::string ExecPath() const;
};

// Opens the program (a full path) under the rule of code: true, or false
// with errno set (EACCES for a refusal, which is said on standard error).
bool ZvOpenProgram(const std::string& path, SZvProgram* program);
// Adds the action that hands the program's descriptor on to a program
// started with posix_spawn (close-on-exec cleared there): 0 or an errno.
int ZvProgramInherit(const SZvProgram& program, posix_spawn_file_actions_t* actions);

// The full path of the program found in the folders of $PATH (or the name
// itself when it contains a "/" and is executable); empty when not found.
// A candidate whose path the rule of code refuses (a folder of another user
// on $PATH) is passed over, so the next folder's program is found.
std::string ZvFindProgram(const std::string& name);

// Runs the program (argv[0] must be its full path) and waits for it. Answers
// true when it ran; *exitStatus is its exit status, or 128 + the signal when a
// signal ended it. False when it could not be started (errno left set).
bool ZvRunProgram(const std::vector<std::string>& argv, int* exitStatus);

// Runs the program (argv[0] must be its full path) with no input and its
// standard error discarded, and collects its standard output into *output.
// The program is killed when it has not ended within timeoutMs milliseconds
// or writes more than maxBytes. True only when it ended by itself within
// both; *exitStatus as for ZvRunProgram.
bool ZvRunProgramForOutput(const std::vector<std::string>& argv, std::size_t maxBytes, int timeoutMs,
                           std::string* output, int* exitStatus);

// Starts the program detached from this process (it is not waited for and
// leaves no zombie). True when it was started. Every program started for the
// user (a file, folder or address opened with the desktop, another program
// started) goes through here, and here alone the gate below is kept: while
// program starts are refused it starts nothing and answers false (errno
// EPERM).
bool ZvStartProgramDetached(const std::vector<std::string>& argv);

// The gate of programs started for the user. A headless run refuses them: no
// one would see what they show, and a scripted run must not leave programs
// behind or wait on them. The dialog framework's platform layer closes the
// gate when it starts without windows; open at load. A question whose yes
// would start a program is not asked while the gate is closed (it answers
// no).
void ZvRefuseProgramStarts(bool refuse);
bool ZvProgramStartsRefused();
