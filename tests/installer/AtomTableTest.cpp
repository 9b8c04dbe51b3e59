// The installer's own atom table: numbering from the empty text, buckets by
// the first three bytes, growth of the number table, and unknown numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/InstallerCore.h"

TEST(InstallerAtoms, NumbersBucketsAndGrowth) {
  // The empty text is created with the table and is atom 0.
  EXPECT_EQ(ZvAtomFromStringInternal(""), 0);
  const ASAtom first = ZvAtomFromStringInternal("installer-first-atom");
  EXPECT_GE(first, 1);
  EXPECT_EQ(ZvAtomFromStringInternal("installer-first-atom"), first);
  EXPECT_STREQ(ZvAtomGetStringInternal(first), "installer-first-atom");

  // Buckets: (c0 % 19) * 361 + (c1 % 19) * 19 + (c2 % 19); c2 only counts
  // behind a non-zero c1, so "A" and "AB" use c2 = 0.
  EXPECT_EQ(ZvAtomBucketInternal("A"), (65 % 19) * 361);
  EXPECT_EQ(ZvAtomBucketInternal("AB"), (65 % 19) * 361 + (66 % 19) * 19);
  EXPECT_EQ(ZvAtomBucketInternal("ABC") - ZvAtomBucketInternal("AB"), 67 % 19);
  EXPECT_EQ(ZvAtomBucketInternal("ABD") - ZvAtomBucketInternal("AB"), 68 % 19);
  EXPECT_EQ(ZvAtomBucketInternal(""), 0);
  EXPECT_EQ(ZvAtomBucketInternal("\xff\xfe\xfd"), (255 % 19) * 361 + (254 % 19) * 19 + 253 % 19);

  // A number never handed out gives "?".
  EXPECT_STREQ(ZvAtomGetStringInternal(60000), "?");

  // Filling the first 6,859 slots grows the table fourfold; every atom
  // still gives back its text.
  EXPECT_EQ(ZvAtomTableSlotsInternal(), 6859u);
  std::vector<ASAtom> atoms;
  for (int i = 0; i < 6860; ++i) atoms.push_back(ZvAtomFromStringInternal(("t" + std::to_string(i)).c_str()));
  EXPECT_EQ(ZvAtomTableSlotsInternal(), 27436u);
  for (int i = 0; i < 6860; ++i) {
    ASSERT_EQ(ZvAtomGetStringInternal(atoms[static_cast<std::size_t>(i)]), "t" + std::to_string(i));
    ASSERT_EQ(ZvAtomFromStringInternal(("t" + std::to_string(i)).c_str()), atoms[static_cast<std::size_t>(i)]);
  }
  EXPECT_TRUE(ZvAtomExistsInternal("t6859"));
  EXPECT_FALSE(ZvAtomExistsInternal("never interned"));
}
