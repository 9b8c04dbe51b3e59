// The PDF-name atom table.
#include <gtest/gtest.h>

#include <cstring>

#include "host/HostControl.h"
#include "host/api/HostCalls.h"
#include "pdf/PdfAtoms.h"

namespace {

// clang-format off
TEST(PdfAtoms, IndicesHoldTheirNames) {
  InitGlobalAtomTable();
  // The positions are written out because they follow no simple rule: "ca" stands before "CA",
  // while "OP" stands before "op".
  const struct { std::size_t index; const char* name; } cases[] = {
      {0, "A"},     {35, "ca"},  {36, "CA"},   {108, "I"},         {109, "ID"},  {147, "None"},
      {151, "OP"},  {152, "op"}, {169, "VELM_imposed_1"}, {170, "VELM_pageid"}, {175, "Resources"},
      {206, "TR"},  {211, "Tr"}, {230, "XObject"}, {231, "W"}, {232, "Widget"}, {237, "YStep"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(ASAtomGetString(PdfAtomAtIndex(c.index)), c.name) << c.index;
  }
  // The member and a fresh lookup by name must give the same atom, and names that differ only in
  // case must stay apart.
  EXPECT_EQ(atom.Resources, ASAtomFromString("Resources"));
  EXPECT_NE(atom.ca, atom.CA);
  EXPECT_NE(atom.OP, atom.op);
  EXPECT_NE(atom.TR, atom.Tr);
  // Every member is a distinct atom.
  for (std::size_t i = 0; i < kPdfAtomCount; ++i)
    for (std::size_t j = i + 1; j < kPdfAtomCount; ++j) ASSERT_NE(PdfAtomAtIndex(i), PdfAtomAtIndex(j)) << i << " " << j;
}
// clang-format on

TEST(PdfAtoms, SecondCallMakesNoHostCall) {
  InitGlobalAtomTable();
  const SPdfAtomTable before = atom;
  // With the atom entry withheld, any host call would raise.
  zvhost::HostSetProcOffered("Core", CoreSel_ASAtomFromString, false);
  // Proves that the withheld entry does raise; without this check the next line could pass for the
  // wrong reason.
  EXPECT_THROW(ASAtomFromString("A"), HostException);
  EXPECT_NO_THROW(InitGlobalAtomTable());
  // Offered again because later tests in this process look atoms up by name.
  zvhost::HostSetProcOffered("Core", CoreSel_ASAtomFromString, true);
  EXPECT_EQ(std::memcmp(&before, &atom, sizeof atom), 0);
}

}  // namespace
