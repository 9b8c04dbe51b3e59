// The host's table of names (atoms) and the one budget every maker of names
// keeps to.
//
// Every cabinet key, every part of a key path, every atom value and every
// number a numbered list is keyed by becomes a name in the host's table. The
// table holds kZvHostNamesCapacity names for the whole run and never frees
// one: once it is full, nothing that needs a new name works until the
// program is started again. So the names are budgeted in two steps:
//   - Outside input (stored forms, document histories, imported sequences,
//     data sources) may fill the table only while kZvNamesKeptForProgram stay
//     free for the program's own keys, messages and documents. Each reader
//     counts the new names its reading would make before it makes any, and
//     asks ZvNamesInputRefusal; a refusal names what the input holds.
//   - The cabinet store makes every name through ZvNameMake, which refuses a
//     new name once only kZvNamesKeptForHost are left: whatever reaches the
//     store unmeasured fails with a report of its own, and the host keeps
//     names for its own work (saving documents, error texts).
//
// The table's fill is read from the host: its atoms are numbered from 0 in
// the order they are made, so the first number whose text does not name it
// back is the count. Main thread only.
#pragma once

#include <cstddef>
#include <string>

#include "host/api/ASTypes.h"

// Names the host's table holds for the whole run.
inline constexpr std::size_t kZvHostNamesCapacity = 65535;
// Names outside input may never take.
inline constexpr std::size_t kZvNamesKeptForProgram = 16384;
// Names the cabinet store never takes.
inline constexpr std::size_t kZvNamesKeptForHost = 4096;

// Names in the host's table now.
std::size_t ZvHostNamesInUse();

// New names outside input may still add in this run (0 when none).
std::size_t ZvNamesLeftForInput();

// Empty when `fresh` new names fit in what is left for input; otherwise the
// refusal ("zvnames.input.full"), which names what the input holds: `what`
// is its subject ("The file", "The list of the data file's 300 columns").
std::string ZvNamesInputRefusal(std::size_t fresh, const std::string& what);

// How many of the key texts "0" to "count - 1" (the keys of a numbered list
// of `count` items) the table does not hold yet.
std::size_t ZvNamesNewAmongNumbers(std::size_t count);

// The name of the text, made when the table lacks it. A new name that would
// leave fewer than kZvNamesKeptForHost free is refused: raises an error whose
// text ("zvnames.store.full") says so, and nothing is made.
ASAtom ZvNameMake(const char* text);
