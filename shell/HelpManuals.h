// The plug-in's help: its manuals (PDF files beside the plug-in bundle, one
// per kind and language, and the icon document inside the bundle), the
// version text, and the web-address launcher that fills placeholders in an
// address and asks before details of the machine leave it.
#pragma once

#include <cstddef>
#include <string>

#include "host/api/HostCalls.h"

enum EManualType : int {
  kManualGettingStarted = 0,
  kManualGuide = 1,
  kManualReadMe = 2,
  kManualIcons = 3,
};

// The language a manual is looked for in: the one given when it is a language
// code ("de", "pt-BR": two or three letters, optionally "-" and two to eight
// letters or digits), else the current message language. Anything else (a
// path, blanks, an empty text) never reaches a file name.
std::string ManualLanguage(const char* language);
// The manual's path (at most 299 bytes). Outside the bundle: the bundle's
// path without its ending, the kind's word (" gs", " gd", " readme",
// " icons"), a blank and the language unless it is empty, and ".pdf". In the
// bundle: that name without its leading blank, as a resource of the bundle
// (empty when there is no such resource).
std::string FillManualFileName(EManualType kind, const char* language, bool inBundle);
// Opens the manual as a PDF document without a window; null on any failure,
// silently. The caller closes it.
PDDoc OpenVFManualAsPDDoc(EManualType kind, const char* language, bool inBundle);
// Whether the manual's file exists; with Shift and Control held a missing one
// is named in an alert.
bool VFManualExists(EManualType kind, const char* language);
// Brings the manual of that kind forward, or opens it in a window; true when
// a manual is shown. Failures are reported ("uiimp.2.manualmissingat").
bool OpenVFManual(int flag, EManualType kind, const char* language);
// Forgets the manual windows (for tests; closing a manual's window does it too).
void ForgetVFManualWindows();

// The version text "006:05.3.4.008:0100" (version 5.3.4, build 8), cut to the buffer.
void GetProductVersionAndStatusString(char* buffer, std::size_t size);

// True when web access is not hidden ("HideWebPageAccess") and the address
// has at least 7 characters and begins with "ht".
bool UrlStringSpecified(const char* address);
// Fills the placeholders ("<ver>", "<ext>", "<shortname>", "<fullname>",
// "<lang>", "<os>", "<oslang>", "<applang>") and opens the address in the
// browser; true when it was launched. With ask on, an address that would send
// "<os>" is opened only after the user agreed. Only http and https
// addresses are opened.
bool VFLaunchEscapedURL(const char* address, bool ask, const char* language);

// What the launcher uses to open an address and to check a host name (tests
// replace them); null: the browser (LaunchURL) and a look-up that gives up
// after two seconds.
struct SWebLaunchSeams {
  int (*launch)(const char* url) = nullptr;
  bool (*resolves)(const char* host) = nullptr;
};
void SetWebLaunchSeams(const SWebLaunchSeams& seams);
// A host-name look-up that answers false when it has not finished within the
// time; it never holds up the caller longer.
bool HostNameResolvesWithin(const char* host, int milliseconds);
