// Starting other programs with an argument vector, never through a shell.
//
// Used to open files and addresses with the desktop (xdg-open) and to run the
// privileged file helper (pkexec). The program is always named by its full
// path and gets its arguments as they are, so no argument can be read as a
// command or change which program runs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The full path of the program found in the folders of $PATH (or the name
// itself when it contains a "/" and is executable); empty when not found.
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
