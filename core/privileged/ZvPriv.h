// Privileged file operations: removing, creating and moving items in folders
// that may need administrator rights, such as a host installation's plug-in
// folder.
//
// Every operation runs the fixed helper program VelmarFolidorPlus5-fileops
// (installed beside the plug-in bundle) with an argument vector, never a
// shell. The helper runs directly when this process may change the folder.
// When it may not, the operation goes to one elevated helper for the whole
// process: started through pkexec on the first need (the only time the
// administrator's password is asked for), it takes one request after another
// over a local socket pair and checks each as a direct run would, until
// MacPrivReset or the end of the process ends it. The checked operations verify afterwards that the file system
// really is in the expected state, and when it is not, write an error log
// that the installer can hand to the user. The helper works only in the
// allowed folders of ZvPrivRoots.h (the host's plug-ins folders and the
// plug-in's system settings folder) and refuses everything else.
#pragma once

#include <cstdint>
#include <string>

// Result codes of the checked operations besides 0 (success) and the status
// codes below: the helper ran but the check afterwards failed (see the log).
inline constexpr std::int32_t kMacPrivCheckFailed = -30582;

// Status codes of a privileged run that could not take place.
inline constexpr std::int32_t kMacPrivStatusDenied = -60005;      // not authorised
inline constexpr std::int32_t kMacPrivStatusCanceled = -60006;    // the password dialog was dismissed
inline constexpr std::int32_t kMacPrivStatusToolFailed = -60031;  // helper or pkexec missing or not started

// 1 when administrator rights are held: this process runs as root, or the
// elevated helper runs. The first call (until MacPrivReset) starts it through
// pkexec, which asks for the password; the outcome is remembered: once
// obtained the call answers 1 without asking, once refused or cancelled
// every privileged run gives its status without asking again, until
// MacPrivReset.
int MacPrivObtain();
// Ends the elevated helper, forgets the outcome of earlier requests and
// clears the status: the next privileged run asks afresh.
void MacPrivReset();
// The status of the last privileged run or request (0 when none failed).
std::int32_t MacPrivGetLastError();

// What the helper answered for the last run: its status (kZvPrivDone, or the
// cause of the failure: kZvPrivRefused for a symbolic link or a path outside
// the allowed folders, kZvPrivDiskFull, kZvPrivNoPermission, kZvPrivFailed;
// see ZvPrivProtocol.h) and its one-line reason ("" when it said nothing).
// Status 0 and no reason when the last operation ran no helper.
struct SMacPrivHelperResult {
  int status = 0;
  std::string reason;
};
const SMacPrivHelperResult& MacPrivLastHelperResult();

// Removes the item and all it holds. Only for a path that ZvPrivPathBelowTopLevel
// accepts (absolute, below a top-level folder, no empty, "." or ".." names;
// trailing "/" left out); any other path runs nothing. 1 when the
// helper removed it (or nothing was there); 0 when the path was refused, the
// helper could not run, or it failed.
int MacPrivRemove(const char* path);
// Creates the folder and any missing folders above it; with a mode text (1 to
// 4 octal digits, such as "775") the folder gets that mode. 1 when the helper
// succeeded.
int MacPrivCreateDirectory(const char* path, const char* modeText);

// 0 when nothing exists at the path (before or after); the status when the
// helper could not run for want of rights; kMacPrivCheckFailed with a log
// when the path still exists afterwards.
std::int32_t MacPrivCheckedRemove(const char* path);
// 0 when the folder exists (before or after); the status when the helper
// could not run; kMacPrivCheckFailed with a log when it is still missing.
std::int32_t MacPrivCheckedCreateDirectory(const char* path, const char* modeText);

// Finds where a move of the source to the destination lands: in the
// destination when it is an existing folder, else at the destination itself.
// An item already there is removed first (checked); answers that result, 0
// when nothing had to go. The target goes to *target.
std::int32_t MacPrivMoveCopySetup(const char* source, const char* destination, std::string* target);
// Moves the source into (or onto) the destination, replacing an item of the
// same name. A source the asking user could not reach from "/" or read is
// refused before anything moves; into a folder of root's the move is made as
// the copy below is (fresh files of root's, links, FIFOs and devices
// refused). 0 when the source is gone and the target exists; the status when
// the helper could not run; kMacPrivCheckFailed with a log otherwise.
std::int32_t MacPrivCheckedMoveToDirectory(const char* source, const char* destination);

// Copies the source (a file, or a folder with all it holds) into the folder,
// replacing an item of the same name there only once the copy is complete: a
// failed copy leaves that item as it was. The copy belongs to the helper's
// account (root when the folder needs administrator rights) with modes 0755
// for folders and programs and 0644 for other files; a symbolic link inside
// the source is refused, and so is a source the asking user could not read
// himself (the helper reads it with his rights). Temporary copies of earlier
// installs into the folder whose process is gone are removed first. 0 when done; the status when the helper could not
// run for want of rights; kMacPrivCheckFailed with a log otherwise.
std::int32_t MacPrivCheckedCopyToDirectory(const char* source, const char* folder);
// Files here carry no quarantine mark: notes the request on the standard
// error stream and answers 0.
std::int32_t MacPrivRemoveQuarantine(const char* path);

// The error log: the report of the last failure (at most 9,999 characters),
// empty when none was logged.
const std::string& MacPrivErrorLog();
// The log as handed to the user: the log followed by "\n** END OF ERROR LOG **\n";
// empty when there is no log.
std::string MacPrivErrorLogForUser();
// Empties the log.
void MacPrivClearErrorLog();
// 1 when the log is not empty.
int MacPrivLogExists();
// Appends a line feed to the log.
void MacPrivLogNewline();
// Hands the log to the user: 0 when it is empty; otherwise appends the
// trailer (when given) and "\n** END OF ERROR LOG **\n" (each cut to what
// still fits), puts the whole log on the clipboard, empties the log and
// answers the clipboard call's result.
int MacPrivLogCopyToClipboard(const char* trailer);
// Starts a new log (the header with the system, user and time) and appends
// to it; each addition is cut so the log stays within 9,999 characters.
void MacPrivLogBegin();
void MacPrivLogAppend(const std::string& text);
// Appends the quoted path with its mode, owner and group (or the error
// number), and the same for the folder that holds it.
void MacPrivLogAppendQ(const char* path);

// The helper program's path; by default VelmarFolidorPlus5-fileops in the
// folder that holds the plug-in bundle. Tests and the installer may set it.
std::string MacPrivHelperPath();
void MacPrivSetHelperPath(const std::string& path);

// Tests only: runs the given program in place of /usr/bin/pkexec (empty
// restores it; it gets the helper's path and "serve"), and with alwaysElevate
// set treats every folder as needing administrator rights.
void MacPrivSetElevatorForTesting(const std::string& program, bool alwaysElevate);
