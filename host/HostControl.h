// The host's own controls: start-up of the tables, plug-in loading, and the
// switches that tests use to make the host behave like an older or failing
// host. Nothing here is part of the host tables.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "api/ASTypes.h"
#include "api/HostTable.h"

namespace zvhost {

// Builds the host's tables (once) and returns its Core table.
HFT HostCoreTable();

// Builds the tables and imports them into this process's client globals, so
// that code linked into the host process (tests, the host's own helpers) can
// use the host calls directly, as a plug-in would.
void HostStartInProcess();

// Makes the host offer or withhold a whole table (by name).
void HostSetTableOffered(const std::string& name, bool offered);

// Makes a position of a table empty (the filler value) or restores it.
void HostSetProcOffered(const std::string& table, ASUns32 selector, bool offered);

// Makes ASmalloc/ASrealloc fail (return null) after n more successful calls;
// a negative n switches the failure off.
void HostSetAllocationFailureAfter(long n);

// The version the host reports to plug-ins (AVAppGetVersion, AVAppGetVersionEx);
// the host's own version until changed.
void HostSetReportedVersion(short major, short minor);

// A plug-in that the loader brought up.
struct LoadedPlugIn {
  std::string bundlePath;
  std::string libraryPath;
  std::string extensionName;
  void* library = nullptr;
  void* unloadProc = nullptr;
};

// Loads every plug-in bundle in the folder: each sub-folder NAME holding the
// shared library NAME.so. Plug-ins that fail to load are reported on the
// report list and left out.
std::vector<LoadedPlugIn> HostLoadPlugIns(const std::string& folder, std::vector<std::string>* report);
// Loads the bundles of each folder in turn; a bundle whose name was met in an
// earlier folder is skipped and reported. With optional set, a folder that
// does not exist is passed over silently. *shortOfMemory (when given) is set
// when a bundle could not be loaded for want of memory or address space.
std::vector<LoadedPlugIn> HostLoadPlugInsFromFolders(const std::vector<std::string>& folders,
                                                     std::vector<std::string>* report, bool optional,
                                                     bool* shortOfMemory = nullptr);

// Loads one bundle; answers false with a reason when it is not loaded. A
// library that cannot be mapped into memory (the loader fails for want of
// memory or address space, as under an address-space limit) is reported as
// short memory, with *shortOfMemory set when given.
bool HostLoadPlugIn(const std::string& bundlePath, LoadedPlugIn* out, std::string* reason,
                    bool* shortOfMemory = nullptr);
// Calls the hook with the library's path after its descriptor passed the
// rule of code and before it is mapped (tests swap the file there, as
// another program could); null removes it.
void HostSetAfterLibraryCheckedForTesting(std::function<void(const std::string& library)> hook);

// The text of the host's out-of-memory error ("Out of memory"): both faces
// report running out of memory with it, whatever ran out (an allocation, a
// thread, the mapping of a plug-in).
const char* HostOutOfMemoryText();

// The times the program ran out of memory so far: the host's out-of-memory
// error raised (by the host or a plug-in), an allocation of the C++ library
// or of the C library that failed (pdfhost notes those, pdfhost/AllocationFailures.cpp).
// A script step that fails while it grows failed for want of memory. Both are
// safe in a signal handler and in an allocator.
void HostNoteOutOfMemory() noexcept;
unsigned long HostOutOfMemoryCount() noexcept;
// Ends, for the life of the program, what running out of memory makes crash
// as running out of memory ends elsewhere: a failed C++ allocation is noted
// before its bad_alloc is thrown, and a crash (SIGSEGV, SIGBUS, SIGABRT) after
// the program ran out of memory, or where the main thread's stack could not
// grow for want of address space, writes "PROGRAM: Out of memory: WHAT" to
// the standard error and ends with status 1 (HostCrashEndings.cpp). Any other
// crash keeps the system's default.
void HostEndCrashesForWantOfMemory(const char* program);

// Calls each plug-in's unload procedure, in reverse order of loading.
void HostUnloadPlugIns(std::vector<LoadedPlugIn>& plugins);

}  // namespace zvhost

namespace zvhost {

// Page operations the host can be made to fail part way.
enum class PageOperation { Insert, Delete, Move };

// Makes the next insertion or deletion of pages fail with the error code
// after k pages have been handled (those pages stay inserted or deleted, as
// on a real host); for moves, the move after the next k moves of a page
// fails (each move handles one page). The failure fires once; error 0
// switches it off.
void HostFailPageOperationAfter(PageOperation op, int k, ASErrorCode error);

// Makes the next `times` page-number answers (PDPageGetNumber,
// PDPageNumFromCosObj) report the true number plus offset; times 0
// switches it off.
void HostMisreportPageNumbers(int times, int offset);

// Makes insertions of pages follow the page labels by a walk of every page,
// as the other page operations do (false), or from the label tree's ranges
// alone where the host wrote the tree itself (true, the default); tests
// compare the two.
void HostSetLabelRangesFollowed(bool followed);

}  // namespace zvhost
