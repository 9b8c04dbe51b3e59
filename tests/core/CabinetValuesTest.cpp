// Typed values of the cabinet store: type checks and defaults, strings and
// bytes, sub-cabinets and their owners, named pointers with use counts,
// take-outs, swap, copy and duplicate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabInternal.h"
#include "core/glue/TextGlue.h"
#include "core/mfutil/MFUtil.h"
#include "host/HostControl.h"
#include "host/api/HostCalls.h"
#include "tests/core/CabinetTestSupport.h"

namespace {

// Checks how the cabinet store keeps typed values and who frees them. The tests put values under
// plain keys or colon paths, read them back, then take out, swap, copy or destroy entries; a wrong
// owner shows up as a leak or a double free under ASan. ZvCabPtr holds the top-level cabinets,
// while a stored sub-cabinet belongs to its parent. HostString makes host-allocated text that the
// store can adopt. CountDestroy counts in the shared gDestroyCalls, so a test that uses the count
// sets it to 0 first. MakeFullCabinet and ExpectFullCabinet work as a pair in the copy and
// allocation-failure tests.
char* HostString(const char* text) {
  auto* copy = static_cast<char*>(ASmallocWithException(std::strlen(text) + 1));
  std::strcpy(copy, text);
  return copy;
}

// A getter answers the caller's default when the key is missing or holds another type, so the
// defaults here differ from the stored values and a failed read can't pass as a good one.
TEST(CabinetValues, EachTypeReadsBackOnlyAsItself) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutBool(cab.get(), "bool", 2);  // stored as given
  ZvCabPutInt(cab.get(), "int", -3);
  // The wide values would expose a narrower store: 4000000000 is above the signed 32-bit maximum,
  // 1 << 40 needs more than 32 bits, and 1 << 63 is above the signed 64-bit maximum.
  ZvCabPutUns(cab.get(), "uns", 4000000000u);
  ZvCabPutInt64(cab.get(), "int64", -(1LL << 40));
  ZvCabPutUns64(cab.get(), "uns64", 1ULL << 63);
  ZvCabPutDouble(cab.get(), "double", 2.5);
  ZvCabPutAtom(cab.get(), "atom", ASAtomFromString("Left"));
  ZvCabPutNull(cab.get(), "null");

  EXPECT_EQ(ZvCabGetBool(cab.get(), "bool", 0), 2);
  EXPECT_EQ(ZvCabGetInt(cab.get(), "int", 0), -3);
  EXPECT_EQ(ZvCabGetUns(cab.get(), "uns", 0), 4000000000u);
  EXPECT_EQ(ZvCabGetInt64(cab.get(), "int64", 0), -(1LL << 40));
  EXPECT_EQ(ZvCabGetUns64(cab.get(), "uns64", 0), 1ULL << 63);
  EXPECT_EQ(ZvCabGetDouble(cab.get(), "double", 0), 2.5);
  EXPECT_EQ(ZvCabGetAtom(cab.get(), "atom", ASAtomNull), ASAtomFromString("Left"));
  EXPECT_EQ(ZvCabGetType(cab.get(), "null"), zvCabTypeNull);

  // No conversion between types.
  ZvCabPutInt(cab.get(), "three", 3);
  // A conversion would give 3.0; getting -1.0 back proves that the type mismatch was treated like
  // a missing value.
  EXPECT_EQ(ZvCabGetDouble(cab.get(), "three", -1.0), -1.0);
  EXPECT_EQ(ZvCabGetUns(cab.get(), "int", 7), 7u);
  EXPECT_EQ(ZvCabGetString(cab.get(), "atom"), nullptr);
  EXPECT_EQ(ZvCabGetCab(cab.get(), "int"), nullptr);
  EXPECT_EQ(ZvCabGetBool(cab.get(), "missing", 1), 1);
}

TEST(CabinetValues, StringRReadsStringsAndAtomsOnly) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutAtom(cab.get(), "atom", ASAtomFromString("Right"));
  ZvCabPutAtom(cab.get(), "nullAtom", ASAtomNull);
  ZvCabPutStringCopy(cab.get(), "string", "text");
  ZvCabPutBool(cab.get(), "bool", true);
  EXPECT_STREQ(ZvCabGetStringR(cab.get(), "atom"), "Right");
  EXPECT_STREQ(ZvCabGetStringR(cab.get(), "string"), "text");
  // A null atom has no text, so the answer is nullptr and not an empty string, although the entry
  // exists.
  EXPECT_EQ(ZvCabGetStringR(cab.get(), "nullAtom"), nullptr);
  EXPECT_EQ(ZvCabGetStringR(cab.get(), "bool"), nullptr);
}

TEST(CabinetValues, StringsAndBytes) {
  ZvCabPtr cab(ZvCabNewInner());
  // A null text is stored as an empty string: the key then exists with string type, and a read
  // gives "" where a missing key gives nullptr.
  ZvCabPutStringCopy(cab.get(), "null", nullptr);
  ASSERT_NE(ZvCabGetString(cab.get(), "null"), nullptr);
  EXPECT_STREQ(ZvCabGetString(cab.get(), "null"), "");

  // The cabinet takes over this block and frees it with the entry, so it must come from the host
  // allocator and the test must not free it.
  ZvCabPutStringNoCopy(cab.get(), "adopted", HostString("mine"));
  EXPECT_STREQ(ZvCabGetString(cab.get(), "adopted"), "mine");

  // The zero in the middle shows that the length is kept beside the data and not found by looking
  // for a terminator.
  auto* bytes = static_cast<unsigned char*>(ASmallocWithException(3));
  bytes[0] = 1, bytes[1] = 0, bytes[2] = 255;
  ZvCabPutBinary(cab.get(), "bytes", bytes, 3);
  ASUns64 length = 0;
  const auto* back = static_cast<const unsigned char*>(ZvCabGetBinary(cab.get(), "bytes", &length));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(back[2], 255);
  length = 99;
  EXPECT_EQ(ZvCabGetBinary(cab.get(), "missing", &length), nullptr);
  EXPECT_EQ(length, 99u);  // written only when found
}

// Detaching removes the entry and makes the caller the owner of the text, to be released with
// ASfree. It must work both for text copied in by the store and for a block the store adopted.
TEST(CabinetValues, DetachStringGivesASeparateHostAllocation) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutStringCopy(cab.get(), "copied", "behind the entry");
  ZvCabPutStringNoCopy(cab.get(), "adopted", HostString("own block"));
  char* copied = ZvCabDetachString(cab.get(), "copied");
  char* adopted = ZvCabDetachString(cab.get(), "adopted");
  EXPECT_STREQ(copied, "behind the entry");
  EXPECT_STREQ(adopted, "own block");
  EXPECT_EQ(ZvCabNumEntries(cab.get()), 0);
  ASfree(copied);  // ASan checks both are blocks of their own
  ASfree(adopted);
  EXPECT_EQ(ZvCabDetachString(cab.get(), "copied"), nullptr);

  ZvCabPutInt(cab.get(), "int", 1);
  EXPECT_EQ(ZvCabDetachString(cab.get(), "int"), nullptr);
  EXPECT_TRUE(ZvCabKnown(cab.get(), "int"));  // another type is not taken out
}

TEST(CabinetValues, SubCabinetsHaveOneOwner) {
  ZvCabPtr first(ZvCabNewInner());
  ZvCabPtr second(ZvCabNewInner());
  SZvCab* sub = ZvCabNewInner();
  ZvCabPutInt(sub, "v", 1);
  ZvCabPutCab(first.get(), "a:b", sub);
  // The owner is the cabinet that directly holds the entry, here the level "a" made by the path,
  // not the top-level cabinet.
  EXPECT_EQ(sub->owner, ZvCabGetCab(first.get(), "a"));
  {
    ReportCollector reports;
    // Accepting this put would leave two parents that both destroy sub. The refusal leaves the
    // first parent's entry and the owner link as they were.
    ZvCabPutCab(second.get(), "x", sub);  // already stored elsewhere
    EXPECT_EQ(reports.reports, (Keys{kReportAlreadyOwned}));
  }
  EXPECT_FALSE(ZvCabKnown(second.get(), "x"));
  EXPECT_EQ(ZvCabGetCab(first.get(), "a:b"), sub);

  // Detaching clears the owner, and until the next put nothing but this raw pointer holds the
  // cabinet.
  SZvCab* taken = ZvCabDetachCab(first.get(), "a:b");
  EXPECT_EQ(taken, sub);
  EXPECT_EQ(taken->owner, nullptr);
  ZvCabPutCab(second.get(), "x", taken);  // free-standing again: accepted
  EXPECT_EQ(ZvCabGetInt(second.get(), "x:v", 0), 1);
}

// The root has no owner, so checking for an existing owner would not catch these puts; the
// target's chain of parents matters too. From grandchild it runs grandchild, child, root, and
// storing root there would close a ring that no outside holder could release.
TEST(CabinetValues, ACabinetIsNeverStoredIntoItselfOrBelowItself) {
  SZvCab* root = ZvCabNewInner();
  ZvCabPtr owner(root);
  ZvCabPutInt(root, "child:grandchild:v", 1);
  SZvCab* grandchild = ZvCabGetCab(root, "child:grandchild");
  ReportCollector reports;
  ZvCabPutCab(root, "self", root);
  ZvCabPutCab(grandchild, "loop", root);
  ZvCabPutCab(root, "child:deeper:loop", root);
  EXPECT_EQ(reports.reports, (Keys{kReportAlreadyOwned, kReportAlreadyOwned, kReportAlreadyOwned}));
  EXPECT_EQ(root->owner, nullptr);
  EXPECT_FALSE(ZvCabKnown(root, "self"));
  EXPECT_FALSE(ZvCabKnown(grandchild, "loop"));
}

// Destroy procedure that counts its calls.
int gDestroyCalls = 0;
// Frees the block as well as counting, so it may be given only host-allocated pointers; a second
// call for one block would be a double free on top of a wrong count.
void CountDestroy(void* pointer) {
  ++gDestroyCalls;
  ASfree(pointer);
}

TEST(CabinetNamedPointers, ReadOnlyUnderTheirTypeName) {
  ZvCabPtr cab(ZvCabNewInner());
  int value = 0;
  // With no destroy procedure the cabinet only borrows the pointer, which is why the address of a
  // local variable may be stored.
  ZvCabPutPointerNamedType(cab.get(), "p", "PZvCtlElem", &value, nullptr);
  EXPECT_EQ(ZvCabGetPointerNamedType(cab.get(), "p", "PZvCtlElem"), &value);
  EXPECT_EQ(ZvCabGetPointerNamedType(cab.get(), "p", "ZvCab"), nullptr);
  EXPECT_EQ(ZvCabGetPointerNamedType(cab.get(), "p", "never-a-type-name"), nullptr);
  EXPECT_STREQ(ZvCabGetPointerType(cab.get(), "p"), "PZvCtlElem");
  EXPECT_EQ(ZvCabGetPointerDestroyProc(cab.get(), "p"), nullptr);

  // Function pointers have their own put and get and are cast to one common function type. The
  // procedure is only compared here, never called through the cabinet.
  ZvCabPutFunctionPointerNamedType(cab.get(), "f", "ProcManCallback",
                                   reinterpret_cast<ZvCabFunctionPointer>(&CountDestroy), nullptr);
  EXPECT_EQ(ZvCabGetFunctionPointerNamedType(cab.get(), "f", "ProcManCallback"),
            reinterpret_cast<ZvCabFunctionPointer>(&CountDestroy));
}

// Copies share one record instead of duplicating the block. Three cabinets hold it at first;
// resetting dup leaves two, removing the key from copy leaves one, and only resetting source
// brings the count of destroy calls to 1.
TEST(CabinetNamedPointers, DestroyRunsOnceAfterTheLastHolder) {
  gDestroyCalls = 0;
  ZvCabPtr source(ZvCabNewInner());
  ZvCabPutPointerNamedType(source.get(), "p", "Block", ASmallocWithException(8), &CountDestroy);
  ZvCabPtr dup(ZvCabDup(source.get()));
  ZvCabPtr copy(ZvCabNewInner());
  // This key makes the target non-empty before the copy, so the source has to be merged into it.
  ZvCabPutInt(copy.get(), "other", 1);
  ZvCabCopy(source.get(), copy.get());  // entry by entry: shared as well
  void* pointer = ZvCabGetPointerNamedType(source.get(), "p", "Block");
  EXPECT_EQ(ZvCabGetPointerNamedType(dup.get(), "p", "Block"), pointer);
  EXPECT_EQ(ZvCabGetPointerNamedType(copy.get(), "p", "Block"), pointer);

  dup.reset();
  ZvCabRemove(copy.get(), "p");
  EXPECT_EQ(gDestroyCalls, 0);  // the source still holds it
  source.reset();
  EXPECT_EQ(gDestroyCalls, 1);
}

// Ownership passes to the store with the call, even when the put is refused. A caller therefore
// must not free the pointer after a failed put.
TEST(CabinetNamedPointers, APutThatCannotBeMadeDestroysThePointerAtOnce) {
  gDestroyCalls = 0;
  ZvCabPtr cab(ZvCabNewInner());
  ReportCollector reports;
  ZvCabPutPointerNamedType(cab.get(), (std::string(512, 'k') + ":p").c_str(), "Block", ASmallocWithException(8),
                           &CountDestroy);
  EXPECT_EQ(gDestroyCalls, 1);
  // A null cabinet counts as a refused put too, so the second block is destroyed and the count
  // goes from 1 to 2.
  ZvCabPutPointerNamedType(nullptr, "p", "Block", ASmallocWithException(8), &CountDestroy);
  EXPECT_EQ(gDestroyCalls, 2);
  EXPECT_EQ(ZvCabNumEntries(cab.get()), 0);
}

TEST(CabinetNamedPointers, ReplacingTheEntryReleasesTheRecord) {
  gDestroyCalls = 0;
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutPointerNamedType(cab.get(), "p", "Block", ASmallocWithException(8), &CountDestroy);
  ZvCabPutInt(cab.get(), "p", 1);
  // Checked while the cabinet is still alive, so the release comes from the replacing put and not
  // from the cabinet's end.
  EXPECT_EQ(gDestroyCalls, 1);
}

TEST(CabinetNamedPointers, TakingOutASharedPointerNeverLeadsToADoubleDestroy) {
  gDestroyCalls = 0;
  ZvCabPtr source(ZvCabNewInner());
  ZvCabPutPointerNamedType(source.get(), "p", "Block", ASmallocWithException(8), &CountDestroy);
  ZvCabPtr dup(ZvCabDup(source.get()));
  {
    ReportCollector reports;
    // Source still holds the record and would destroy the block later, so handing the raw pointer
    // to a caller now would give it two owners.
    EXPECT_EQ(ZvCabDetachPointerNamedType(dup.get(), "p", "Block"), nullptr);
    EXPECT_EQ(reports.reports.size(), 1u);
  }
  EXPECT_TRUE(ZvCabKnown(dup.get(), "p"));  // stays, still shared

  // Moving a shared pointer keeps one record: the destroy still runs once.
  ZvCabMoveKey(dup.get(), dup.get(), "p", "moved");
  EXPECT_EQ(ZvCabGetPointerDestroyProc(dup.get(), "moved"), &CountDestroy);
  // This drops the second holder without destroying the block, which leaves source as the sole
  // holder and lets the next detach succeed.
  dup.reset();
  EXPECT_EQ(gDestroyCalls, 0);

  // A pointer held once is handed over: the destroy procedure is not called.
  void* pointer = ZvCabDetachPointerNamedType(source.get(), "p", "Block");
  ASSERT_NE(pointer, nullptr);
  EXPECT_FALSE(ZvCabKnown(source.get(), "p"));
  source.reset();
  EXPECT_EQ(gDestroyCalls, 0);
  ASfree(pointer);
  // source was reset above, so this call passes a null cabinet and gets nullptr.
  EXPECT_EQ(ZvCabDetachPointerNamedType(source.get(), "p", "Block"), nullptr);
}

// Values change places while the keys stay. From a = text, b = 5, c = cabinet, the first swap
// gives a = 5, b = text, and the second gives b = cabinet, c = text.
TEST(CabinetSwap, ExchangesValuesAndFreesEverythingOnce) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutStringCopy(cab.get(), "a", "text behind the entry");
  ZvCabPutInt(cab.get(), "b", 5);
  ZvCabPutCab(cab.get(), "c", ZvCabNewInner());
  EXPECT_TRUE(ZvCabSwap(cab.get(), "a", "b"));
  EXPECT_EQ(ZvCabGetInt(cab.get(), "a", 0), 5);
  EXPECT_STREQ(ZvCabGetString(cab.get(), "b"), "text behind the entry");
  EXPECT_TRUE(ZvCabSwap(cab.get(), "b", "c"));
  // The sub-cabinet moved to another key of the same parent, so its owner must still be that
  // parent.
  EXPECT_EQ(ZvCabGetCab(cab.get(), "b")->owner, cab.get());
  EXPECT_STREQ(ZvCabGetString(cab.get(), "c"), "text behind the entry");
  EXPECT_FALSE(ZvCabSwap(cab.get(), "a", "missing"));
  EXPECT_EQ(KeysOf(cab.get()), (Keys{"a", "b", "c"}));
}

// A cabinet holding one value of every stored type.
ZvCabPtr MakeFullCabinet() {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutBool(cab.get(), "bool", true);
  ZvCabPutInt(cab.get(), "0", 10);
  ZvCabPutInt(cab.get(), "1", 11);
  ZvCabPutDouble(cab.get(), "double", 0.5);
  ZvCabPutStringCopy(cab.get(), "string", "copied");
  ZvCabPutStringNoCopy(cab.get(), "adopted", HostString("adopted"));
  // The blank between the hex pairs is skipped, giving the two bytes that ExpectFullCabinet
  // counts.
  ZvCabPutBinaryFromHex(cab.get(), "binary", "0a ff");
  ZvCabPutInt(cab.get(), "sub:deeper:v", 3);
  ZvCabPutStringCopy(cab.get(), "sub:text", "inside");
  ZvCabPutPointerNamedType(cab.get(), "pointer", "Block", ASmallocWithException(4), &ZvCabDestroyPointerWithZvfree);
  ZvCabPutNull(cab.get(), "null");
  return cab;
}

void ExpectFullCabinet(SZvCab* cab) {
  // Ten top-level keys, numbers first and then names in byte order; everything under "sub" counts
  // as one entry. The pointer is checked by its key alone.
  EXPECT_EQ(KeysOf(cab), (Keys{"0", "1", "adopted", "binary", "bool", "double", "null", "pointer", "string", "sub"}));
  EXPECT_STREQ(ZvCabGetString(cab, "string"), "copied");
  EXPECT_STREQ(ZvCabGetString(cab, "adopted"), "adopted");
  EXPECT_EQ(ZvCabGetInt(cab, "sub:deeper:v", 0), 3);
  EXPECT_STREQ(ZvCabGetString(cab, "sub:text"), "inside");
  ASUns64 length = 0;
  ASSERT_NE(ZvCabGetBinary(cab, "binary", &length), nullptr);
  EXPECT_EQ(length, 2u);
}

TEST(CabinetCopy, DupIsADeepCopyThatLivesOnItsOwn) {
  ZvCabPtr source = MakeFullCabinet();
  ZvCabPtr dup(ZvCabDup(source.get()));
  ExpectFullCabinet(dup.get());
  // A set bulkBlock shows that the duplicate keeps entries in a shared block. The edits further
  // down test that such entries can still be changed one at a time.
  EXPECT_NE(dup->bulkBlock, nullptr);
  EXPECT_NE(ZvCabGetCab(dup.get(), "sub"), ZvCabGetCab(source.get(), "sub"));
  EXPECT_EQ(ZvCabGetCab(dup.get(), "sub")->owner, dup.get());
  ZvCabPutStringCopy(source.get(), "string", "changed");
  EXPECT_STREQ(ZvCabGetString(dup.get(), "string"), "copied");

  // Entries of the bulk block can be replaced, swapped, taken out and moved.
  ZvCabPutInt(dup.get(), "bool", 1);
  // The swap puts the text "copied" under "0" and the number 10 under "string", so the detach that
  // follows must ask for "0".
  EXPECT_TRUE(ZvCabSwap(dup.get(), "string", "0"));
  char* text = ZvCabDetachString(dup.get(), "0");
  EXPECT_STREQ(text, "copied");
  ASfree(text);
  ZvCabMoveKey(dup.get(), dup.get(), "adopted", "");
  ZvCabRemove(dup.get(), "sub");
  ZvCabMakeEmpty(dup.get());
  ZvCabPutStringCopy(dup.get(), "after", "empty");
  // Duplicating once more shows that a cabinet emptied after bulk storage and then refilled is
  // still in a consistent state.
  ZvCabPtr again(ZvCabDup(dup.get()));
  EXPECT_STREQ(ZvCabGetString(again.get(), "after"), "empty");
}

TEST(CabinetCopy, CopyIntoANonEmptyCabinetKeepsItsOtherKeys) {
  ZvCabPtr source = MakeFullCabinet();
  ZvCabPtr target(ZvCabNewInner());
  ZvCabPutInt(target.get(), "string", 1);
  ZvCabPutInt(target.get(), "own", 2);
  ZvCabCopy(source.get(), target.get());
  EXPECT_STREQ(ZvCabGetString(target.get(), "string"), "copied");
  EXPECT_EQ(ZvCabGetInt(target.get(), "own", 0), 2);
  EXPECT_EQ(ZvCabGetInt(target.get(), "sub:deeper:v", 0), 3);
  // Ten keys from the source plus "own" make 11; "string" is in both and is replaced, changing
  // from an integer to text.
  EXPECT_EQ(ZvCabNumEntries(target.get()), 11);

  ZvCabPtr empty(ZvCabNewInner());
  // Copying an empty cabinet is a merge of nothing: it does not clear the target.
  ZvCabCopy(empty.get(), target.get());
  EXPECT_EQ(ZvCabNumEntries(target.get()), 11);
}

TEST(CabinetMemory, AnAllocationFailureAnywhereLeavesNothingHalfDone) {
  // Fails the n-th allocation of a duplicate, a copy and a path put in turn,
  // until they complete; every failure raises out of memory, leaks nothing
  // (ASan) and leaves the source and the target as they were.
  ZvCabPtr source = MakeFullCabinet();
  // Runs before the first countdown is set, so its own work can't be the allocation that fails.
  SetupModule_MFUtil();
  for (long n = 0;; ++n) {
    // The target and its "kept" key are built before the countdown starts, so the failure can hit
    // only the three operations inside the try block.
    ZvCabPtr target(ZvCabNewInner());
    ZvCabPutInt(target.get(), "kept", 1);
    bool failed = false;
    zvhost::HostSetAllocationFailureAfter(n);
    try {
      ZvCabPtr dup(ZvCabDup(source.get()));
      ZvCabCopy(dup.get(), target.get());
      ZvCabPutStringCopy(target.get(), "new:level:text", "x");
    } catch (const HostException& e) {
      failed = true;
      EXPECT_EQ(e.code(), genExceptionOutOfMemory);
    }
    // Turns the failures off before the checks and before the next round builds its target.
    zvhost::HostSetAllocationFailureAfter(-1);
    ExpectFullCabinet(source.get());
    EXPECT_EQ(ZvCabGetInt(target.get(), "kept", 0), 1);
    // The first round without a failure has passed every allocation point, so the loop ends there,
    // after checking that the path put really went through.
    if (!failed) {
      EXPECT_STREQ(ZvCabGetString(target.get(), "new:level:text"), "x");
      break;
    }
    // A bound on the rounds, so that an operation that never completes fails the test instead of
    // looping for ever.
    ASSERT_LT(n, 1000);
  }
}

TEST(CabinetValues, AHostTextEntryIsDuplicatedByCopiesAndReleasedOnce) {
  // No put stores a host text object; the store still releases and copies
  // one properly (ASan checks both).
  ZvCabPtr cab(ZvCabNewInner());
  // The entry is built by hand through the internal calls. The smart pointer keeps it until
  // linking has succeeded, and release() then leaves the cabinet as the only owner; without it the
  // entry would be freed twice.
  ZvCabEntryPtr e(NewZvCabEntry());
  e->value.text = ASTextNewFromUTF8("caption");
  e->valueType = zvCabTypeASText;
  ASSERT_NE(ZvCabLinkEntryByKey(cab.get(), e.get(), "text"), nullptr);
  e.release();
  ZvCabPtr dup(ZvCabDup(cab.get()));
  ZvCabPtr copy(ZvCabNewInner());
  ZvCabPutInt(copy.get(), "other", 1);
  ZvCabCopy(cab.get(), copy.get());
  EXPECT_EQ(ZvCabGetType(dup.get(), "text"), zvCabTypeASText);
  EXPECT_EQ(ZvCabGetType(copy.get(), "text"), zvCabTypeASText);
  ZvCabMoveKey(cab.get(), copy.get(), "text", "moved");  // moves nothing
  EXPECT_TRUE(ZvCabKnown(cab.get(), "text"));
  ZvCabPutInt(cab.get(), "text", 1);  // replaced: released
}

}  // namespace
