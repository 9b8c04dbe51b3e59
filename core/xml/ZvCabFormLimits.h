// The limits of a stored cabinet form: one object that the reader enforces
// and the writer keeps, so that nothing the system stores is refused by the
// next start's reading.
//
// Every persistent store (settings, the sequences library, custom panels,
// page sizes) is one form in one file. The reader takes a form only when the
// file is at most `bytes` long, nests DICTs at most `nesting` deep and adds
// at most `names` key names and atom values to the host's atom table (which
// holds fewer than 65,535 names for the whole process). The writer measures
// the form it is about to write with the same walk, counting every distinct
// name as new (the next start has made few of them yet), and refuses a change
// that passes a limit, naming it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

struct SXMLDoc;

struct SZvCabFormLimits {
  std::size_t bytes;  // the largest file read
  std::size_t names;  // most new key names and atom values one form may add
  int nesting;        // deepest nesting of DICT elements
};

// The one set of limits; every other constant of a stored form's limit is
// defined from it.
inline constexpr SZvCabFormLimits kZvCabFormLimits{std::size_t{32} << 20, 20000, 100};

inline constexpr int kZvCabXMLMaxNesting = kZvCabFormLimits.nesting;
inline constexpr std::size_t kZvCabXMLMaxNewNames = kZvCabFormLimits.names;
inline constexpr off_t kZvCabPersistMaxFileBytes = static_cast<off_t>(kZvCabFormLimits.bytes);

// What a form holds, measured against the limits.
struct SZvCabFormMeasure {
  std::size_t bytes = 0;
  std::size_t names = 0;  // distinct names (keys and atom values) the form's reading would make
  int nesting = 0;        // deepest DICT nesting
  bool parsed = true;     // false: the text is not a form the reader takes at all
};

// Walks a parsed form once: the names its reading makes (with allNew, every
// distinct name; otherwise only those the atom table does not hold yet, as the
// reader counts them) and its deepest DICT nesting. The reader's count stops
// early once it passes the names limit.
SZvCabFormMeasure ZvCabFormMeasureDoc(SXMLDoc* doc, bool allNew);

// Measures a form text as the next start would read it (every name new).
SZvCabFormMeasure ZvCabFormMeasureText(std::string_view form);

// Empty when the measure keeps every limit; otherwise a message naming the
// limit the form passes and by how much ("zvcab.limit.*").
std::string ZvCabFormOverLimits(const SZvCabFormMeasure& measure);

// The same for a count of names alone (a check made before the form exists,
// such as an import's).
std::string ZvCabFormNamesOverLimit(std::size_t names);
