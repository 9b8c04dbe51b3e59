// The cabinet XML form: every cabinet can be written as an XML text of the
// "RIZOVUREZ" dialect and read back. Persistent cabinets are stored in this
// form, command lists are embedded and exported in it, and two cabinets are
// compared by the MD5 digest of their form.
//
// The form is byte-exact: entries in the cabinet's key order, one line each,
// nested cabinets indented by two blanks per level. Keys beginning with "."
// (working values) are left out entirely; sub-cabinets marked with the bool
// "VELMNoExport", host text objects and named pointers leave an empty line.
// Numbers always use the period as decimal separator, whatever the locale.
#pragma once

#include <cstddef>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/files/ZvFiles.h"
#include "core/xml/ZvCabFormLimits.h"

struct SXMLDoc;
struct SXMLElement;

// The system's fixed namespace URI of the form (written and required on read).
inline constexpr char kZvCabXMLNamespace[] = "https://velmar.invalid/xmlns/rizovurez/";

// The reader's limits (core/xml/ZvCabFormLimits.h): DICT elements nested
// deeper than kZvCabXMLMaxNesting count as damaged (the form comes from files
// and PDF documents of others); a form that would add more than
// kZvCabXMLMaxNewNames key names and atom values to the host's atom table is
// refused (reported) rather than leaving the host and the plug-in without
// atoms. Names that exist already cost nothing, so a large form whose
// sub-cabinets share their keys reads in full.

// The parse limits of a text of that length in the cabinet form: no more
// items than the writer's densest form makes in that length, and no deeper
// than kZvCabXMLMaxNesting DICTs (with room to spare). A text past them is
// not the form: it is refused while it is parsed ("zvcab.xml.overlimits"),
// so that reading costs at most a small multiple of the text.
struct SXMLParseLimits;
SXMLParseLimits ZvCabXMLParseLimits(std::size_t length);

// ---- Writing

// The whole form of the cabinet as a text.
std::string ZvCabToXMLString(SZvCab* cab);
// The same, measuring it as it is written (core/xml/ZvCabFormLimits.h): its
// bytes, its deepest DICT nesting and every distinct name written (keys and
// atom values), as the next start's reading would count them all new.
std::string ZvCabToXMLString(SZvCab* cab, SZvCabFormMeasure* measure);

// The bytes and the deepest nesting of the form the cabinet would be written
// as, measured without making the text (names are not counted: 0). For a
// store that refuses at load what it could not write back.
SZvCabFormMeasure ZvCabFormMeasureWriteBack(SZvCab* cab);

// Writes the form into buffer (null: only counts). *count (when not null)
// receives the length of the whole form without terminator. A buffer too
// small holds a terminated prefix made of whole pieces of the form.
void WriteZvCabToXMLBuffer(char* buffer, std::size_t size, SZvCab* cab, std::size_t* count);

// The length of the form (what WriteZvCabToXMLBuffer counts).
std::size_t ZvCabToXMLBufferBytesNeeded(SZvCab* cab);

// Writes the form to an open file; true when every write succeeded.
bool WriteZvCabToXMLZvFile(SZvOpenFile* file, SZvCab* cab);

// Writes the form to an open file descriptor; true when every write
// succeeded, else false with errno set to the failed write's.
bool WriteZvCabToXMLFd(int fd, SZvCab* cab);

// Writes the form to the named file through the safe writer (a file already
// there is replaced only when the whole form is on disk, and stays as it was
// on any failure). True on success; with report set, a failure is shown with
// ErrMessageUTF8 ("Failed to open for writing XML file: " and the reason, or
// the text of "cmd.list.2.a.3" and "common.err.notwritten" with the file and
// the cause for a failed write, sync or close). False for a null name.
// With openFailedKey, a failed open shows that message formatted with the
// reason instead (a caller whose failure has a message of its own).
bool WriteZvCabToXMLPZvFileName(SZvCab* cab, const SZvFileName* fileName, EZvfopenFunction how, bool report,
                                const char* openFailedKey = nullptr);

// Asks for a file in the save panel, proposing defaultName + ".xml" (nothing
// when null), and writes the form there with failures reported (a failed open
// as above). True when written; false when cancelled or failed.
bool WriteZvCabToXMLPrompt(SZvCab* cab, const char* title, const char* defaultName, EZvfopenFunction how,
                           const char* openFailedKey = nullptr);

// ---- Reading (damaged, when not null, is cleared first and set when any
// part of the form could not be read; what could be read is still returned).
// A form that would add more than kZvCabXMLMaxNewNames names to the atom table
// ("zvcab.xml.toomanynames"), or more than the run has left for outside input
// (core/glue/HostNames.h), or a text that is not the form at all
// ("zvcab.xml.overlimits"), is read as nothing (null, damaged set): with
// firstBad, the refusal is handed back there for the caller's one report;
// without, it is reported here. An element whose key the store would refuse (a part
// of its path longer than kZvCabMaxPathPart) is not stored and not reported
// by itself: it marks the form damaged, so the caller gives one report for
// the whole file. So does an element whose key the cabinet being read holds
// already: the same key twice, or two keys naming one index ("7" and "007"),
// of which a read by index would only ever reach one. firstBad, when not null, receives the first element that
// could not be read (as "<I N="key">", the key cut short), empty when none.

// A new cabinet from the named file; null when the file cannot be read or
// does not hold the cabinet form. The caller owns the result.
SZvCab* ZvCabReadFromZvFileName(const SZvFileName* fileName, EZvfopenFunction how, bool* damaged,
                                std::string* firstBad = nullptr);

// The same from a text.
SZvCab* ZvCabReadFromBuffer(const char* text, std::size_t length, bool* damaged, std::string* firstBad = nullptr);

// A stored list's text (a command history, a list file): an empty or blank
// text is an empty list (what emptying a list writes), any other text is read
// as by ZvCabReadFromBuffer.
SZvCab* ZvCabReadListFromBuffer(const char* text, std::size_t length, bool* damaged, std::string* firstBad = nullptr);

// The sentence of a report that names the first element a damaged form could
// not be read at (firstBad of the readers), or the refusal of the whole form
// that firstBad holds instead, with a blank in front; empty when firstBad is.
std::string ZvCabFirstBadSentence(const std::string& firstBad);

// The same from a parsed document.
SZvCab* ZvCabFromParsedXML(SXMLDoc* doc, bool* damaged, std::string* firstBad = nullptr);

// Reads an ITEMS element into a new cabinet (the caller owns it).
SZvCab* ZvCabFromXMLElement(SXMLElement* items, bool* damaged, std::string* firstBad = nullptr);

// ---- Digest

struct ZvMD5State;

// Finishes an MD5 computation and formats its 16 bytes as upper-case
// hexadecimal digits with a terminator.
void ZvMD5HashGetHexDigest(ZvMD5State* state, char text[33]);

// The MD5 digest of the cabinet's form (and its terminator) as 32 upper-case
// hexadecimal digits and a terminator.
void ZvCabGetHexDigest(SZvCab* cab, char text[33]);

// True when both are null, or both are cabinets with equal digests.
bool ZvCabIdentical(SZvCab* a, SZvCab* b);
