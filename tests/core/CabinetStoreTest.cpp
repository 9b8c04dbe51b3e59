// The cabinet store: key order, anonymous keys, key paths, removal, the two
// enumerations, the misuse reports and the faults the store guards against.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <map>
#include <random>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/xml/ZvCabXML.h"
#include "host/api/HostCalls.h"
#include "tests/core/CabinetTestSupport.h"
#include "tests/support/CpuTime.h"

namespace {

TEST(CabinetKeys, NumericKeysFirstByNumberThenNamedKeysByteOrder) {
  ZvCabPtr cab(ZvCabNewInner());
  for (const char* key : {"b", "a", "10", "9", "B", "1234567890", "0"}) ZvCabPutInt(cab.get(), key, 1);
  // Ten digits make a named key; "B" sorts before "a" in byte order.
  EXPECT_EQ(KeysOf(cab.get()), (Keys{"0", "9", "10", "1234567890", "B", "a", "b"}));
  EXPECT_EQ(ZvCabNumEntries(cab.get()), 7);
}

TEST(CabinetKeys, NumericKeyFromString) {
  const struct {
    const char* text;
    ASInt32 number;
  } cases[] = {{"0", 0},   {"17", 17}, {"007", 7}, {"999999999", 999999999}, {"1234567890", -1}, {"-1", -1}, {"+1", -1},
               {" 1", -1}, {"1a", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(ZvCabGetNumericKeyFromString(c.text), c.number) << c.text;
}

TEST(CabinetKeys, SevenWithLeadingZerosIsKeySevenAndGoesInFrontOfIt) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), "7", 70);
  ZvCabPutInt(cab.get(), "8", 80);
  EXPECT_EQ(ZvCabGetInt(cab.get(), "007", -1), 70);  // a read of 007 finds 7
  ZvCabPutInt(cab.get(), "007", 7);                  // a different atom: a second entry
  EXPECT_EQ(KeysOf(cab.get()), (Keys{"007", "7", "8"}));
  EXPECT_EQ(ZvCabGetInt(cab.get(), "007", -1), 7);
  // Removal looks up like a read: by number, the first of equal numbers.
  ZvCabRemove(cab.get(), "7");
  EXPECT_EQ(KeysOf(cab.get()), (Keys{"7", "8"}));
  EXPECT_EQ(ZvCabGetInt(cab.get(), "7", -1), 70);
}

TEST(CabinetKeys, KeysAreCaseSensitive) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), "Width", 1);
  EXPECT_EQ(ZvCabGetInt(cab.get(), "width", -1), -1);
  EXPECT_EQ(ZvCabGetInt(cab.get(), "Width", -1), 1);
}

TEST(CabinetKeys, PutReplacesTheValueOfTheSameKey) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), "k", 1);
  ZvCabPutStringCopy(cab.get(), "k", "text");
  EXPECT_EQ(ZvCabNumEntries(cab.get()), 1);
  EXPECT_EQ(ZvCabGetType(cab.get(), "k"), zvCabTypeString);
}

TEST(CabinetAnonymousKeys, CountUpAndRestartAfterARemoval) {
  ZvCabPtr cab(ZvCabNewInner());
  for (int i = 0; i < 3; ++i) ZvCabPutInt(cab.get(), "", i);
  EXPECT_EQ(KeysOf(cab.get()), (Keys{"0", "1", "2"}));
  ZvCabRemove(cab.get(), "1");
  ZvCabPutInt(cab.get(), "", 9);  // the counter restarts at 0; 0 is taken, 1 is free
  EXPECT_EQ(ZvCabGetInt(cab.get(), "1", -1), 9);
  ZvCabPutInt(cab.get(), "", 10);  // 2 is taken: 3
  EXPECT_EQ(KeysOf(cab.get()), (Keys{"0", "1", "2", "3"}));
}

TEST(CabinetAnonymousKeys, SkipNumbersAlreadyUsedWithNamedKeysBeside) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), "5", 5);
  ZvCabPutInt(cab.get(), "name", 0);
  ZvCabPutInt(cab.get(), "", 0);  // 0 is free: numbers below the highest are used when free
  ZvCabPutInt(cab.get(), "", 1);
  EXPECT_EQ(KeysOf(cab.get()), (Keys{"0", "1", "5", "name"}));
}

TEST(CabinetPaths, WritesCreateLevelsReadsNever) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), "x:y:z", 3);
  ASSERT_NE(ZvCabGetCab(cab.get(), "x"), nullptr);
  ASSERT_NE(ZvCabGetCab(cab.get(), "x:y"), nullptr);
  EXPECT_EQ(ZvCabGetInt(cab.get(), "x:y:z", 0), 3);
  EXPECT_EQ(ZvCabGetInt(ZvCabGetCab(cab.get(), "x:y"), "z", 0), 3);

  EXPECT_EQ(ZvCabGetType(cab.get(), "x:q:z"), zvCabTypeNone);
  EXPECT_FALSE(ZvCabKnown(cab.get(), "x:q"));
  EXPECT_EQ(KeysOf(ZvCabGetCab(cab.get(), "x")), (Keys{"y"}));

  ZvCabRemove(cab.get(), "x:y:z");
  EXPECT_EQ(ZvCabNumEntries(ZvCabGetCab(cab.get(), "x:y")), 0);

  // A sub-cabinet knows the key it is stored under.
  ASAtom key = ASAtomNull;
  EXPECT_TRUE(ZvCabParentKey(ZvCabGetCab(cab.get(), "x:y"), &key));
  EXPECT_STREQ(ASAtomGetString(key), "y");
  EXPECT_FALSE(ZvCabParentKey(cab.get(), &key));
}

TEST(CabinetPaths, AWriteThroughANonCabinetValueReplacesIt) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), "x", 1);
  ZvCabPutInt(cab.get(), "x:y", 2);
  EXPECT_EQ(ZvCabGetType(cab.get(), "x"), zvCabTypeCab);
  EXPECT_EQ(ZvCabGetInt(cab.get(), "x:y", 0), 2);
}

TEST(CabinetPaths, APartOver511BytesIsAnErrorNotATruncation) {
  ZvCabPtr cab(ZvCabNewInner());
  const std::string fits(511, 'p');
  const std::string tooLong(512, 'p');
  ZvCabPutInt(cab.get(), (fits + ":v").c_str(), 1);
  EXPECT_EQ(ZvCabGetInt(cab.get(), (fits + ":v").c_str(), 0), 1);

  ReportCollector reports;
  ZvCabPutInt(cab.get(), (tooLong + ":v").c_str(), 2);
  ZvCabPutInt(cab.get(), ("a:" + tooLong + ":v").c_str(), 2);
  EXPECT_EQ(ZvCabNumEntries(cab.get()), 1);  // nothing stored, no level made
  EXPECT_FALSE(ZvCabKnown(cab.get(), (tooLong + ":v").c_str()));
  EXPECT_EQ(reports.reports.size(), 3u);
  EXPECT_TRUE(reports.Has(kReportPathPartTooLong));

  // Adopted values of a refused put are not leaked; a refused cabinet stays with its caller.
  ZvCabPutStringCopy(cab.get(), (tooLong + ":s").c_str(), "text");
  ZvCabPtr sub(ZvCabNewInner());
  ZvCabPutCab(cab.get(), (tooLong + ":c").c_str(), sub.get());
  EXPECT_EQ(sub->owner, nullptr);

  // The last part has no colon behind it and is not limited.
  ZvCabPutInt(cab.get(), tooLong.c_str(), 3);
  EXPECT_EQ(ZvCabGetInt(cab.get(), tooLong.c_str(), 0), 3);
}

// A key path tunnels through one cabinet per part in front of a colon, so its
// parts are levels: a path of more parts than the limit is refused as a part
// too long is, for every operation that takes a path.
TEST(CabinetPaths, APathOfMorePartsThanTheLimitIsRefused) {
  auto path = [](ASSize_t parts) {
    std::string text = "p";
    for (ASSize_t i = 1; i < parts; ++i) text += ":p";
    return text;
  };
  const std::string fits = path(kZvCabMaxPathParts);
  const std::string tooDeep = path(kZvCabMaxPathParts + 1);
  EXPECT_EQ(ZvCabKeyPathLevels(fits.c_str()), kZvCabMaxPathParts - 1);
  EXPECT_EQ(ZvCabKeyPathLevels("plain"), 0u);
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), fits.c_str(), 1);
  EXPECT_EQ(ZvCabGetInt(cab.get(), fits.c_str(), 0), 1);

  struct Case {
    const char* what;
    std::function<void(SZvCab*, const char*)> use;
  } const cases[] = {
      {"int", [](SZvCab* c, const char* k) { ZvCabPutInt(c, k, 2); }},
      {"string", [](SZvCab* c, const char* k) { ZvCabPutStringCopy(c, k, "text"); }},
      {"cabinet",
       [](SZvCab* c, const char* k) {
         ZvCabPtr sub(ZvCabNewInner());
         ZvCabPutCab(c, k, sub.get());
         EXPECT_EQ(sub->owner, nullptr) << "a refused cabinet stays with its caller";
       }},
      {"read", [](SZvCab* c, const char* k) { EXPECT_EQ(ZvCabGetType(c, k), zvCabTypeNone); }},
      {"remove", [](SZvCab* c, const char* k) { ZvCabRemove(c, k); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReportCollector reports;
    ZvCabPtr fresh(ZvCabNewInner());
    c.use(fresh.get(), tooDeep.c_str());
    EXPECT_EQ(ZvCabNumEntries(fresh.get()), 0) << "no level made";
    EXPECT_TRUE(reports.Has("ZvCab error: the key path has more than 101 parts"));
  }
}

// Destroying, copying and measuring the form of a cabinet nested far deeper
// than any stored form take one loop each: a chain of 100,000 cabinets, each
// inside the one before, never runs the stack out.
TEST(CabinetDestroy, ACabinetNestedAnyNumberOfLevelsDeepIsDestroyedCopiedAndMeasured) {
  constexpr int kLevels = 100000;
  auto chain = [] {
    SZvCab* inner = ZvCabNewInner();
    ZvCabPutInt(inner, "leaf", 7);
    for (int level = 1; level < kLevels; ++level) {
      SZvCab* outer = ZvCabNewInner();
      ZvCabPutStringCopy(outer, "s", "x");
      ZvCabPutCab(outer, "d", inner);
      inner = outer;
    }
    return ZvCabPtr(inner);
  };
  auto depthOf = [](SZvCab* cab) {
    int levels = 1;
    for (SZvCab* sub; (sub = ZvCabGetCab(cab, "d")) != nullptr; cab = sub) ++levels;
    return std::make_pair(levels, ZvCabGetInt(cab, "leaf", 0));
  };
  ZvCabPtr deep = chain();
  ZvCabPtr copy(ZvCabDup(deep.get()));
  EXPECT_EQ(depthOf(copy.get()), std::make_pair(kLevels, 7));
  ZvCabPtr into(ZvCabNewInner());
  ZvCabCopy(deep.get(), into.get());
  EXPECT_EQ(depthOf(into.get()), std::make_pair(kLevels, 7));
  ZvCabPtr beside(ZvCabNewInner());
  ZvCabPutInt(beside.get(), "own", 1);
  ZvCabCopy(deep.get(), beside.get());
  EXPECT_EQ(depthOf(beside.get()), std::make_pair(kLevels, 7));
  EXPECT_EQ(ZvCabGetInt(beside.get(), "own", 0), 1);
  EXPECT_EQ(ZvCabFormMeasureWriteBack(deep.get()).nesting, kLevels - 1);
  ZvCabMakeEmpty(copy.get());
  EXPECT_EQ(ZvCabNumEntries(copy.get()), 0);
  ZvCabRemove(into.get(), "d");
  EXPECT_EQ(ZvCabNumEntries(into.get()), 1);
  deep.reset();  // ASan checks that every level is freed once
}

TEST(CabinetDestroy, NullIsANoOpAndAnOwnedCabinetIsLeftAlone) {
  ZvCabDestroy(nullptr);
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), "s:v", 1);
  SZvCab* sub = ZvCabGetCab(cab.get(), "s");
  {
    ReportCollector reports;
    ZvCabDestroy(sub);
    EXPECT_EQ(reports.reports.size(), 1u);
  }
  EXPECT_EQ(ZvCabGetInt(cab.get(), "s:v", 0), 1);  // both untouched
  ZvCabRemove(cab.get(), "s");                     // removing the entry destroys it (ASan checks)
  EXPECT_FALSE(ZvCabKnown(cab.get(), "s"));
}

TEST(CabinetDestroy, MakeEmptyKeepsTheCabinetUsable) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutStringCopy(cab.get(), "a", "x");
  ZvCabPutInt(cab.get(), "b:c", 1);
  ZvCabMakeEmpty(cab.get());
  EXPECT_EQ(ZvCabNumEntries(cab.get()), 0);
  ZvCabPutInt(cab.get(), "", 1);
  EXPECT_EQ(KeysOf(cab.get()), (Keys{"0"}));
}

// ZvCabEnum with a procedure that changes the cabinet.
struct EnumScript {
  Keys visited;
  int step = 0;
};

TEST(CabinetEnum, ToleratesRemovingTheNextEntryAndAddingKeys) {
  ZvCabPtr cab(ZvCabNewInner());
  for (const char* key : {"0", "1", "2", "a", "b", "c"}) ZvCabPutInt(cab.get(), key, 0);
  EnumScript script;
  ZvCabEnum(
      cab.get(),
      [](SZvCab* c, const char* key, EZvCabValueType, void* user) -> ASInt32 {
        auto* s = static_cast<EnumScript*>(user);
        s->visited.push_back(key);
        const std::string k = key;
        if (k == "0") ZvCabRemove(c, "1");    // the entry after the current one
        if (k == "2") ZvCabPutInt(c, "", 0);  // a new numeric key: 1 is free again
        if (k == "a") {
          ZvCabRemove(c, "a");      // the current entry itself
          ZvCabPutInt(c, "aa", 0);  // a new named key behind
          ZvCabPutInt(c, "0b", 0);  // and one in front
        }
        return 1;
      },
      &script);
  EXPECT_EQ(script.visited, (Keys{"0", "2", "a", "b", "c"}));
  EXPECT_EQ(KeysOf(cab.get()), (Keys{"0", "1", "2", "0b", "aa", "b", "c"}));
}

TEST(CabinetEnum, StopsWhenTheProcedureAnswersZero) {
  ZvCabPtr cab(ZvCabNewInner());
  for (const char* key : {"0", "1", "a"}) ZvCabPutInt(cab.get(), key, 0);
  Keys visited;
  auto proc = [](SZvCab*, const char* key, EZvCabValueType, void* user) -> ASInt32 {
    static_cast<Keys*>(user)->push_back(key);
    return 0;
  };
  ZvCabEnum(cab.get(), proc, &visited);
  ZvCabConstEnum(cab.get(), proc, &visited);
  EXPECT_EQ(visited, (Keys{"0", "0"}));
}

TEST(CabinetConstEnum, AWriteIsReportedAndNeverFreesTheEntryTheWalkStandsOn) {
  ZvCabPtr cab(ZvCabNewInner());
  for (const char* key : {"0", "1", "2", "a", "b"}) ZvCabPutStringCopy(cab.get(), key, key);
  ReportCollector reports;
  EnumScript script;
  ZvCabConstEnum(
      cab.get(),
      [](SZvCab* c, const char* key, EZvCabValueType, void* user) -> ASInt32 {
        auto* s = static_cast<EnumScript*>(user);
        s->visited.push_back(key);
        const std::string k = key;
        if (k == "0") {
          ZvCabPutInt(c, "0", 7);  // replaces the entry the walk stands on
          ZvCabRemove(c, "1");     // and removes the next one
        }
        if (k == "a") ZvCabMakeEmpty(c);
        return 1;
      },
      &script);
  // The writes were carried out; the walk went on safely (ASan checks) and
  // visited no removed entry.
  EXPECT_EQ(script.visited, (Keys{"0", "2", "a"}));
  EXPECT_EQ(ZvCabNumEntries(cab.get()), 0);
  EXPECT_EQ(reports.reports.size(), 3u);
  EXPECT_TRUE(reports.Has(kReportWriteDuringConstEnum));
  EXPECT_EQ(cab->constEnumDepth, 0);

  // After the walk, writes are not reported.
  ZvCabPutInt(cab.get(), "x", 1);
  EXPECT_EQ(reports.reports.size(), 3u);
}

TEST(CabinetConstEnum, ACabinetDestroyedDuringItsOwnWalkGoesWhenTheWalkEnds) {
  SZvCab* cab = ZvCabNewInner();
  ZvCabPutInt(cab, "a", 1);
  ZvCabPutInt(cab, "b", 2);
  ReportCollector reports;
  int visits = 0;
  ZvCabConstEnum(
      cab,
      [](SZvCab* c, const char*, EZvCabValueType, void* user) -> ASInt32 {
        ++*static_cast<int*>(user);
        ZvCabDestroy(c);
        return 1;
      },
      &visits);
  EXPECT_EQ(visits, 1);
  EXPECT_TRUE(reports.Has(kReportWriteDuringConstEnum));
  // The cabinet is freed now (ASan would report a leak otherwise).
}

TEST(CabinetConstEnum, ARaiseInsideLowersTheDepthAndPassesOn) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), "a", 1);
  const ASErrorCode code = ASRegisterErrorString(ErrAlways, "test raise inside a walk");
  try {
    ZvCabConstEnum(
        cab.get(),
        [](SZvCab* c, const char*, EZvCabValueType, void* user) -> ASInt32 {
          ASRaise(*static_cast<const ASErrorCode*>(user));
        },
        const_cast<ASErrorCode*>(&code));
    ADD_FAILURE() << "no raise";
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), code);
  }
  EXPECT_EQ(cab->constEnumDepth, 0);
}

TEST(CabinetConstEnum, NestedWalksCountTheDepth) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), "a", 1);
  ZvCabPutInt(cab.get(), "b", 1);
  int innerVisits = 0;
  ZvCabConstEnum(
      cab.get(),
      [](SZvCab* c, const char*, EZvCabValueType, void* user) -> ASInt32 {
        EXPECT_EQ(c->constEnumDepth, 1);
        ZvCabConstEnum(
            c,
            [](SZvCab* inner, const char*, EZvCabValueType, void* u) -> ASInt32 {
              EXPECT_EQ(inner->constEnumDepth, 2);
              ++*static_cast<int*>(u);
              return 1;
            },
            user);
        return 1;
      },
      &innerVisits);
  EXPECT_EQ(innerVisits, 4);
  EXPECT_EQ(cab->constEnumDepth, 0);
}

// Seconds to build an array of n items by appending and read it from 0 up
// (the best of three runs).
double BuildAndReadSeconds(int n) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const double start = ThreadCpuSeconds();
    ZvCabPtr cab(ZvCabNewInner());
    for (int i = 0; i < n; ++i) ZvCabPutInt(cab.get(), "", i);
    long long sum = 0;
    for (int i = 0; i < n; ++i) sum += ZvCabGetInt(cab.get(), std::to_string(i).c_str(), 0);
    EXPECT_EQ(sum, static_cast<long long>(n) * (n - 1) / 2);
    best = std::min(best, ThreadCpuSeconds() - start);
  }
  return best;
}

TEST(CabinetPerformance, ArraysBuiltByAppendingAndReadUpwardsAreLinear) {
  // Eight times the items: about eight times the time when linear, 64 times
  // when each step scanned from the front. (Atoms are 16-bit, so arrays stay
  // below 65535 distinct keys.)
  const double small = BuildAndReadSeconds(4000);
  const double large = BuildAndReadSeconds(32000);
  EXPECT_LT(large, 32 * small + 0.05) << small << " s for 4000, " << large << " s for 32000";
}

}  // namespace

namespace {

// The store's key order on plain texts: numbers (no leading zeros here)
// first by value, then names by bytes.
struct ModelKeyOrder {
  bool operator()(const std::string& a, const std::string& b) const {
    const ASInt32 na = ZvCabGetNumericKeyFromString(a.c_str());
    const ASInt32 nb = ZvCabGetNumericKeyFromString(b.c_str());
    if ((na >= 0) != (nb >= 0)) return na >= 0;
    if (na >= 0) return na < nb;
    return a < b;
  }
};

// Runs random puts, removes and anonymous puts on one cabinet and checks it
// against a plain model; with many names the store's key index is in play.
void RunAgainstTheModel(const std::vector<std::string>& names, unsigned seed) {
  std::map<std::string, int, ModelKeyOrder> model;
  unsigned counter = 0;  // the anonymous-key counter as the store keeps it
  ZvCabPtr cab(ZvCabNewInner());
  std::mt19937 random(seed);
  for (int step = 0; step < 3000; ++step) {
    const int what = static_cast<int>(random() % 10);
    const int value = static_cast<int>(random() % 1000);
    std::string key = (random() % 2) ? std::to_string(random() % 40) : names[random() % names.size()];
    if (what < 4) {
      ZvCabPutInt(cab.get(), key.c_str(), value);
      if (model.erase(key)) counter = 0;
      model[key] = value;
    } else if (what < 7) {
      ZvCabRemove(cab.get(), key.c_str());
      if (model.erase(key)) counter = 0;
    } else {
      ZvCabPutInt(cab.get(), "", value);
      long highest = -1;
      for (const auto& [k, v] : model) {
        if (ZvCabGetNumericKeyFromString(k.c_str()) >= 0) highest = ZvCabGetNumericKeyFromString(k.c_str());
      }
      for (;;) {
        const unsigned n = counter++;
        if (static_cast<long>(n) > highest || !model.count(std::to_string(n))) {
          model[std::to_string(n)] = value;
          break;
        }
      }
    }
    if (step % 100 == 0 || step == 2999) {
      Keys expected;
      for (const auto& [k, v] : model) expected.push_back(k);
      ASSERT_EQ(KeysOf(cab.get()), expected) << "step " << step;
      for (const auto& [k, v] : model) ASSERT_EQ(ZvCabGetInt(cab.get(), k.c_str(), -1), v) << k;
      ZvCabPtr dup(ZvCabDup(cab.get()));
      ASSERT_EQ(KeysOf(dup.get()), expected);
    }
  }
}

TEST(CabinetModel, RandomPutsRemovesAndAnonymousKeysMatchAPlainModel) {
  RunAgainstTheModel({"a", "b", "Z", "ab", "1234567890", "x y"}, 1234);
  // Enough named keys that lookups and inserts go through the key index.
  std::vector<std::string> many;
  for (int i = 0; i < 300; ++i) many.push_back("key" + std::to_string(i * 7919 % 1000) + (i % 3 ? "b" : "\xC3\xA9"));
  RunAgainstTheModel(many, 99);
}

}  // namespace
