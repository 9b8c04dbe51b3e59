// A parameter record read from a cabinet and written back into the same
// cabinet leaves its stored form as it was: values of another type than the
// record reads, unknown choices and keys that are not the record's stay.
// Builds on the round-trip tables of tests/engine/ParamRecordsTestSupport.h.
#pragma once

#include "../engine/ParamRecordsTestSupport.h"

template <class Record>
void ExpectStoredFormsKept(const CabCases& cases) {
  for (const CabCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr cab(ZvCabNewInner());
    c.fill(cab.get());
    const std::string before = ZvCabToXMLString(cab.get());
    const Record record = Record::FromCab(cab.get());
    record.ToCab(cab.get());
    EXPECT_EQ(ZvCabToXMLString(cab.get()), before);
    EXPECT_TRUE(Record::FromCab(cab.get()) == record);
  }
}
