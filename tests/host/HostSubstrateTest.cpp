// The host substrate: atoms, error strings, tables by name and version, and
// loading plug-ins through the handshake.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/HostControl.h"
#include "host/api/HostCalls.h"

namespace {

// Exercises the host's basic services as a plug-in meets them: strings turned into atoms, errors
// registered and raised, function tables looked up, memory allocated and plug-in bundles loaded.
// The zvhost switches that withhold a table, a table entry or memory change state that outlives a
// test, so a test that flips one sets it back before it ends. The last test starts the pdfhost
// program and reads what it prints.
TEST(HostAtoms, SameStringSameAtomAndNullAtomIsNeverUsed) {
  const ASAtom a = ASAtomFromString("Width");
  EXPECT_EQ(a, ASAtomFromString("Width"));
  EXPECT_NE(a, ASAtomFromString("width"));
  EXPECT_NE(a, ASAtomNull);
  EXPECT_STREQ(ASAtomGetString(a), "Width");
  EXPECT_TRUE(ASAtomExistsForString("Width"));
  EXPECT_FALSE(ASAtomExistsForString("never-made-into-an-atom"));
  EXPECT_EQ(ASAtomGetString(ASAtomNull), nullptr);
}

TEST(HostErrors, RegisteredStringsRaiseAndReadBack) {
  const ASErrorCode first = ASRegisterErrorString(ErrAlways, "<MREF:test.first>");
  const ASErrorCode second = ASRegisterErrorString(ErrSuppressable, "second text");
  EXPECT_NE(first, second);
  EXPECT_EQ(ErrGetSystem(first), ErrSysXtn);
  EXPECT_EQ(ErrGetSeverity(second), ErrSuppressable);
  char text[64];
  EXPECT_STREQ(ASGetErrorString(first, text, sizeof text), "<MREF:test.first>");
  char small[5];
  // Five bytes hold four characters and the terminator, so "second text" is cut to "seco".
  EXPECT_STREQ(ASGetErrorString(second, small, sizeof small), "seco");
  try {
    ASRaise(second);
    FAIL() << "ASRaise returned";
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), second);
  }
}

TEST(HostTables, TablesAnswerUpToTheirVersionAndMissingEntriesAreDetectable) {
  EXPECT_NE(HostClientFindTable("Cos", kHostTableVersion), nullptr);
  // A version above the one the table offers yields null, just as an unknown name does.
  EXPECT_EQ(HostClientFindTable("Cos", 0x00200000), nullptr);
  EXPECT_EQ(HostClientFindTable("NoSuchTable", kHostTableVersion), nullptr);
  EXPECT_NE(HostClientFindTable("AcroView", kHostViewTableVersionNew), nullptr);

  EXPECT_TRUE(HostClientHasProc(gCoreHFT, CoreSel_ASAtomFromString));
  zvhost::HostSetProcOffered("Core", CoreSel_ASGetConfiguration, false);
  EXPECT_FALSE(HostClientHasProc(gCoreHFT, CoreSel_ASGetConfiguration));
  try {
    ASGetConfiguration(ASAtomFromString("CanEdit"));
    // ADD_FAILURE lets the test go on where FAIL would return from it, leaving the entry withheld
    // for later tests.
    ADD_FAILURE() << "a missing entry was called";
  } catch (const HostException& e) {
    // The raised code also carries severity and system; ErrGetCode strips them before the
    // comparison.
    EXPECT_EQ(ErrGetCode(e.code()), genErrMissingHostCall);
  }
  zvhost::HostSetProcOffered("Core", CoreSel_ASGetConfiguration, true);
  EXPECT_TRUE(HostClientHasProc(gCoreHFT, CoreSel_ASGetConfiguration));
}

TEST(HostMemory, AllocationFailureCanBeInjected) {
  // A request for zero bytes still yields a pointer, which has to be freed.
  void* p = ASmalloc(0);
  EXPECT_NE(p, nullptr);
  ASfree(p);
  // The number counts the allocations that still succeed: with 1, the first ASmalloc(16) works and
  // the second returns null. -1 turns the failures off.
  zvhost::HostSetAllocationFailureAfter(1);
  p = ASmalloc(16);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(ASmalloc(16), nullptr);
  zvhost::HostSetAllocationFailureAfter(-1);
  ASfree(p);
}

TEST(HostPlugIns, LoadsTheBundleAndAnswersItsExtensionName) {
  zvhost::LoadedPlugIn plugin;
  std::string reason;
  ASSERT_TRUE(zvhost::HostLoadPlugIn(std::string(ZV_BIN_DIR) + "/plug_ins/VelmarFolidorPlus5", &plugin, &reason))
      << reason;
  EXPECT_EQ(plugin.extensionName, "VELM_VelmarFolidorPlus5");
}

TEST(HostPlugIns, APlugInAskingForAMissingTableIsNotLoaded) {
  zvhost::LoadedPlugIn plugin;
  std::string reason;
  // Another plug-in mapped just before: the second library is the one its
  // own bundle holds, not the first one again under the same descriptor name.
  ASSERT_TRUE(zvhost::HostLoadPlugIn(std::string(ZV_BIN_DIR) + "/plug_ins/VelmarFolidorPlus5", &plugin, &reason))
      << reason;
  EXPECT_FALSE(
      zvhost::HostLoadPlugIn(std::string(ZV_BIN_DIR) + "/../test_plugins/ZvTestNeedsMissingTable", &plugin, &reason));
  // The reason has to name the table that was refused, so a load that fails for another cause does
  // not pass.
  EXPECT_NE(reason.find("NoSuchTable"), std::string::npos) << reason;

  // The real plug-in is refused too when the host withholds one of its tables.
  zvhost::HostSetTableOffered("PDSysFont", false);
  EXPECT_FALSE(zvhost::HostLoadPlugIn(std::string(ZV_BIN_DIR) + "/plug_ins/VelmarFolidorPlus5", &plugin, &reason));
  EXPECT_NE(reason.find("PDSysFont"), std::string::npos) << reason;
  zvhost::HostSetTableOffered("PDSysFont", true);
}

TEST(HostPlugIns, HandshakeProgramReportsTheExtensionName) {
  // Joining standard error to standard output lets the search find the message on either stream.
  const std::string cmd = std::string(ZV_BIN_DIR) + "/pdfhost --headless 2>&1";
  FILE* out = popen(cmd.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buf[256];
  while (fgets(buf, sizeof buf, out)) text += buf;
  // pclose gives the shell's wait status; 0 means a normal exit with code 0.
  EXPECT_EQ(pclose(out), 0);
  EXPECT_NE(text.find("loaded plug-in VELM_VelmarFolidorPlus5"), std::string::npos) << text;
}

}  // namespace
