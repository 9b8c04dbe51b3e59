// The typed parameter fields and records of a cabinet: what each field type
// reads for an absent key, a key of another type and its own type; that a
// field read and written back leaves the stored form as it was; that an empty
// field removes a key of its own type and leaves one of another type; and
// that a choice keeps a name it does not know.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabParams.h"
#include "core/xml/ZvCabXML.h"
#include "host/api/HostCalls.h"

namespace {

constexpr char kKey[] = "Field";
const char* const kSides[] = {"Tall", "Wide", "Best"};

using Fill = std::function<void(SZvCab*)>;
template <class T>
using Read = std::optional<T> (*)(SZvCab*, const char*);
template <class T>
using Write = void (*)(SZvCab*, const char*, const std::optional<T>&);

// One field type, its reader and writer erased to the checks below.
struct FieldCase {
  std::string name;
  Fill putOwn;    // a value the field reads
  Fill putOther;  // a value of a type the field does not read
  std::function<bool(SZvCab*)> readsOwn;
  std::function<bool(SZvCab*)> readsEmpty;
  std::function<void(SZvCab* from, SZvCab* to)> readAndWrite;
  std::function<void(SZvCab*)> writeEmpty;
  std::function<void(SZvCab*)> writeOwn;  // the value putOwn stores, through the writer
};

template <class T>
FieldCase Case(std::string name, T value, Read<T> read, Write<T> write, Fill putOwn, Fill putOther) {
  return {std::move(name),
          std::move(putOwn),
          std::move(putOther),
          [=](SZvCab* c) { return read(c, kKey) == std::optional<T>(value); },
          [=](SZvCab* c) { return !read(c, kKey).has_value(); },
          [=](SZvCab* from, SZvCab* to) { write(to, kKey, read(from, kKey)); },
          [=](SZvCab* c) { write(c, kKey, std::nullopt); },
          [=](SZvCab* c) { write(c, kKey, value); }};
}

Fill PutAtom(const char* name) {
  return [name](SZvCab* c) { ZvCabPutAtom(c, kKey, name ? ASAtomFromString(name) : ASAtomNull); };
}
Fill PutString(const char* text) {
  return [text](SZvCab* c) { ZvCabPutStringCopy(c, kKey, text); };
}
Fill PutInt(ASInt32 value) {
  return [value](SZvCab* c) { ZvCabPutInt(c, kKey, value); };
}

std::vector<FieldCase> FieldCases() {
  auto putBool = [](SZvCab* c, const char* k, const std::optional<bool>& v) { PutParamField(c, k, v); };
  auto putInt = [](SZvCab* c, const char* k, const std::optional<ASInt32>& v) { PutParamField(c, k, v); };
  auto putDouble = [](SZvCab* c, const char* k, const std::optional<double>& v) { PutParamField(c, k, v); };
  auto putText = [](SZvCab* c, const char* k, const std::optional<std::string>& v) { PutParamField(c, k, v); };
  auto putEither = [](SZvCab* c, const char* k, const std::optional<SAtomOrString>& v) { PutParamField(c, k, v); };
  auto readChoice = [](SZvCab* c, const char* k) { return ParamFieldChoice(c, k, kSides); };
  auto putChoice = [](SZvCab* c, const char* k, const std::optional<ASInt32>& v) {
    PutParamFieldChoice(c, k, v, kSides);
  };
  return {
      Case<bool>(
          "bool", true, ParamFieldBool, putBool, [](SZvCab* c) { ZvCabPutBool(c, kKey, true); }, PutInt(1)),
      Case<bool>(
          "bool off", false, ParamFieldBool, putBool, [](SZvCab* c) { ZvCabPutBool(c, kKey, false); },
          PutString("false")),
      Case<ASInt32>("int", -7, ParamFieldInt, putInt, PutInt(-7), [](SZvCab* c) { ZvCabPutDouble(c, kKey, -7.0); }),
      Case<double>(
          "double", 2.5, ParamFieldDouble, putDouble, [](SZvCab* c) { ZvCabPutDouble(c, kKey, 2.5); }, PutInt(2)),
      Case<ASAtom>("atom", ASAtomFromString("Left"), ParamFieldAtom, PutParamFieldAtom, PutAtom("Left"),
                   PutString("Left")),
      Case<ASAtom>("the null atom", ASAtomNull, ParamFieldAtom, PutParamFieldAtom, PutAtom(nullptr), PutInt(0)),
      Case<std::string>("string", "12 6 ", ParamFieldString, putText, PutString("12 6 "), PutAtom("12")),
      Case<std::string>("empty string", "", ParamFieldString, putText, PutString(""), PutAtom("")),
      Case<SAtomOrString>("atom or string: a string", SAtomOrString{"DejaVuSans;Arial", false}, ParamFieldAtomOrString,
                          putEither, PutString("DejaVuSans;Arial"), PutInt(3)),
      Case<SAtomOrString>("atom or string: an atom", SAtomOrString{"HB", true}, ParamFieldAtomOrString, putEither,
                          PutAtom("HB"), [](SZvCab* c) { ZvCabPutBool(c, kKey, true); }),
      Case<SAtomOrString>("atom or string: the null atom", SAtomOrString{"", true, true}, ParamFieldAtomOrString,
                          putEither, PutAtom(nullptr), [](SZvCab* c) { ZvCabPutDouble(c, kKey, 1.0); }),
      Case<ASInt32>("choice", 1, readChoice, putChoice, PutAtom("Wide"), PutString("Wide")),
  };
}

std::string Stored(SZvCab* cab) { return ZvCabToXMLString(cab); }

TEST(ZvCabParams, EachFieldTypeReadsOnlyItsOwnTypeAndWritesBackWhatItRead) {
  for (const FieldCase& c : FieldCases()) {
    SCOPED_TRACE(c.name);
    ZvCabPtr absent(ZvCabNewInner());
    EXPECT_TRUE(c.readsEmpty(absent.get()));

    // Its own type: read, and written back into the cabinet or a fresh one, the same stored form.
    ZvCabPtr own(ZvCabNewInner());
    c.putOwn(own.get());
    EXPECT_TRUE(c.readsOwn(own.get()));
    const std::string stored = Stored(own.get());
    c.readAndWrite(own.get(), own.get());
    EXPECT_EQ(Stored(own.get()), stored);
    ZvCabPtr fresh(ZvCabNewInner());
    c.readAndWrite(own.get(), fresh.get());
    EXPECT_EQ(Stored(fresh.get()), stored);
    ZvCabPtr written(ZvCabNewInner());
    c.writeOwn(written.get());
    EXPECT_EQ(Stored(written.get()), stored);

    // A key of another type reads as empty and stays through a write-back;
    // a set value replaces it.
    ZvCabPtr other(ZvCabNewInner());
    c.putOther(other.get());
    EXPECT_TRUE(c.readsEmpty(other.get()));
    const std::string otherStored = Stored(other.get());
    c.readAndWrite(other.get(), other.get());
    EXPECT_EQ(Stored(other.get()), otherStored);
    c.writeEmpty(other.get());
    EXPECT_EQ(Stored(other.get()), otherStored);
    c.writeOwn(other.get());
    EXPECT_TRUE(c.readsOwn(other.get()));

    // An empty field removes a key of its own type; nothing to remove is no fault.
    c.writeEmpty(own.get());
    EXPECT_FALSE(ZvCabKnown(own.get(), kKey));
    c.writeEmpty(absent.get());
    EXPECT_FALSE(ZvCabKnown(absent.get(), kKey));
  }
}

// A choice: each name reads as its index; a name not in the table reads as
// unknown and is never overwritten by it; the null atom reads as no choice
// and stays as stored.
TEST(ZvCabParams, AChoiceKeepsANameItDoesNotKnow) {
  for (ASInt32 i = 0; i < 3; ++i) {
    ZvCabPtr cab(ZvCabNewInner());
    PutParamFieldChoice(cab.get(), kKey, i, kSides);
    EXPECT_EQ(ZvCabGetAtom(cab.get(), kKey, ASAtomNull), ASAtomFromString(kSides[i]));
    EXPECT_EQ(ParamFieldChoice(cab.get(), kKey, kSides), i);
  }

  ZvCabPtr unknown(ZvCabNewInner());
  ZvCabPutAtom(unknown.get(), kKey, ASAtomFromString("Sideways"));
  const std::optional<ASInt32> read = ParamFieldChoice(unknown.get(), kKey, kSides);
  EXPECT_EQ(read, kParamUnknownChoice);
  EXPECT_EQ(ParamChoiceOr(read, 2), 2);
  PutParamFieldChoice(unknown.get(), kKey, read, kSides);
  EXPECT_EQ(ZvCabGetAtom(unknown.get(), kKey, ASAtomNull), ASAtomFromString("Sideways"));
  // An unknown choice or an index beyond the table writes nothing over a known name either.
  ZvCabPtr known(ZvCabNewInner());
  ZvCabPutAtom(known.get(), kKey, ASAtomFromString("Wide"));
  for (const ASInt32 index : {kParamUnknownChoice, 3}) {
    PutParamFieldChoice(known.get(), kKey, index, kSides);
    EXPECT_EQ(ZvCabGetAtom(known.get(), kKey, ASAtomNull), ASAtomFromString("Wide"));
  }
  // An empty choice removes an unknown name as it removes a known one.
  PutParamFieldChoice(unknown.get(), kKey, std::nullopt, kSides);
  EXPECT_FALSE(ZvCabKnown(unknown.get(), kKey));

  ZvCabPtr null(ZvCabNewInner());
  ZvCabPutAtom(null.get(), kKey, ASAtomNull);
  const std::optional<ASInt32> none = ParamFieldChoice(null.get(), kKey, kSides);
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(ParamChoiceOr(none, 0), 0);
  PutParamFieldChoice(null.get(), kKey, none, kSides);
  EXPECT_TRUE(ZvCabKnown(null.get(), kKey));
}

TEST(ZvCabParams, TextsAndIndicesOfFieldValues) {
  EXPECT_EQ(ParamText(std::optional<std::string>()), nullptr);
  EXPECT_STREQ(ParamText(std::optional<std::string>("")), "");
  EXPECT_EQ(ParamText(std::optional<SAtomOrString>()), nullptr);
  EXPECT_EQ(ParamText(std::optional<SAtomOrString>(SAtomOrString{"", true, true})), nullptr);
  EXPECT_STREQ(ParamText(std::optional<SAtomOrString>(SAtomOrString{"HB", true})), "HB");
  EXPECT_STREQ(ParamText(std::optional<SAtomOrString>(SAtomOrString{"Arial", false})), "Arial");

  struct IndexCase {
    std::optional<ASAtom> value;
    ASInt32 expected;
  };
  const IndexCase cases[] = {{ASAtomFromString("Tall"), 0},
                             {ASAtomFromString("Best"), 2},
                             {ASAtomFromString("Sideways"), 7},
                             {ASAtomNull, 7},
                             {std::nullopt, 7}};
  for (const IndexCase& c : cases) EXPECT_EQ(ParamIndex(c.value, kSides, 3, 7), c.expected);
}

// A record of every field type: read from a cabinet and written back, the
// cabinet is as it was (its other keys too); a null cabinet reads empty.
struct SSampleRecord {
  std::optional<ASInt32> side{};
  std::optional<bool> on{};
  std::optional<ASInt32> count{};
  std::optional<double> length{};
  std::optional<ASAtom> mode{};
  std::optional<std::string> label{};
  std::optional<SAtomOrString> font{};
  bool operator==(const SSampleRecord&) const = default;

  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit) {
    visit("Side", p.side, kSides);
    visit("On", p.on);
    visit("Count", p.count);
    visit("Length", p.length);
    visit("Mode", p.mode);
    visit("Label", p.label);
    visit("Font", p.font);
  }
};

TEST(ZvCabParams, ARecordReadAndWrittenBackLeavesTheCabinetAsStored) {
  EXPECT_EQ(ReadParamRecord<SSampleRecord>(nullptr), SSampleRecord{});

  const std::vector<std::pair<const char*, Fill>> cabinets = {
      {"empty", [](SZvCab*) {}},
      {"every key",
       [](SZvCab* c) {
         ZvCabPutAtom(c, "Side", ASAtomFromString("Best"));
         ZvCabPutBool(c, "On", false);
         ZvCabPutInt(c, "Count", 0);
         ZvCabPutDouble(c, "Length", -1.25);
         ZvCabPutAtom(c, "Mode", ASAtomFromString("Fast"));
         ZvCabPutStringCopy(c, "Label", "x");
         ZvCabPutAtom(c, "Font", ASAtomFromString("TR"));
       }},
      {"other types and other keys",
       [](SZvCab* c) {
         ZvCabPutStringCopy(c, "Side", "Best");
         ZvCabPutInt(c, "On", 1);
         ZvCabPutDouble(c, "Count", 3);
         ZvCabPutAtom(c, "Label", ASAtomFromString("x"));
         ZvCabPutInt(c, "Font", 2);
         ZvCabPutBool(c, "NotTheRecords", true);
       }},
  };
  for (const auto& [name, fill] : cabinets) {
    SCOPED_TRACE(name);
    ZvCabPtr cab(ZvCabNewInner());
    fill(cab.get());
    const std::string stored = Stored(cab.get());
    const SSampleRecord record = ReadParamRecord<SSampleRecord>(cab.get());
    WriteParamRecord(record, cab.get());
    EXPECT_EQ(Stored(cab.get()), stored);
    EXPECT_EQ(ReadParamRecord<SSampleRecord>(cab.get()), record);
  }

  // Resetting members removes their keys and changes nothing else.
  ZvCabPtr cab(ZvCabNewInner());
  SSampleRecord full{.side = 0, .on = true, .count = 4, .length = 2.0, .label = "y"};
  WriteParamRecord(full, cab.get());
  ZvCabPutBool(cab.get(), "NotTheRecords", true);
  full.on.reset();
  full.side.reset();
  WriteParamRecord(full, cab.get());
  EXPECT_FALSE(ZvCabKnown(cab.get(), "On"));
  EXPECT_FALSE(ZvCabKnown(cab.get(), "Side"));
  EXPECT_EQ(ReadParamRecord<SSampleRecord>(cab.get()), full);
  EXPECT_TRUE(ZvCabKnown(cab.get(), "NotTheRecords"));
}

}  // namespace
