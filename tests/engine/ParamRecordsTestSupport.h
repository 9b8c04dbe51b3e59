// Round-trip checks for a command's parameter record (core/cabinet/ZvCabParams.h):
// tables of cabinets that read into the record and write back unchanged, and
// records that write and read back unchanged.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/xml/ZvCabXML.h"
#include "host/api/HostCalls.h"

struct CabCase {
  std::string name;
  std::function<void(SZvCab*)> fill;
};
using CabCases = std::vector<CabCase>;

// One case per name of a choice.
template <std::size_t N>
inline void AddChoiceCases(CabCases* cases, const char* key, const char* const (&names)[N]) {
  for (const char* name : names)
    cases->push_back(
        {std::string(key) + " " + name, [key, name](SZvCab* c) { ZvCabPutAtom(c, key, ASAtomFromString(name)); }});
}

// Each switch on and off.
inline void AddSwitchCases(CabCases* cases, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    for (const bool value : {false, true})
      cases->push_back(
          {std::string(key) + (value ? " on" : " off"), [key, value](SZvCab* c) { ZvCabPutBool(c, key, value); }});
}

template <class Record>
void ExpectCabinetsRoundTrip(const CabCases& cases) {
  for (const CabCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr stored(ZvCabNewInner());
    c.fill(stored.get());
    ZvCabPtr written(ZvCabNewInner());
    Record::FromCab(stored.get()).ToCab(written.get());
    EXPECT_EQ(ZvCabToXMLString(written.get()), ZvCabToXMLString(stored.get()));
  }
}

template <class Record>
void ExpectRecordsRoundTrip(const std::vector<Record>& records) {
  for (const Record& record : records) {
    SCOPED_TRACE(&record - records.data());
    ZvCabPtr cab(ZvCabNewInner());
    record.ToCab(cab.get());
    EXPECT_TRUE(Record::FromCab(cab.get()) == record);
  }
}
