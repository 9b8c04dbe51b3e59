// What a plug-in bundle reads (its message tables, crop-mark data, pictures,
// and the settings beside it) is read under the rule of its code: where
// another user could have changed the file or a folder on its way (an ACL
// entry, another user as owner, write for all, a user whose primary group
// is the folder's), nothing is read, and standard error names the part
// refused with its owner. A bundle in a sticky folder still reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageResources.h"
#include "core/messages/MessageTable.h"
#include "core/persist/ZvCabPersist.h"
#include "core/platform/ZvBundle.h"
#include "core/xml/ZvCabXML.h"
#include "host/api/HostCalls.h"
#include "tests/support/OtherWriters.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kBundleOther = 65534;

// A plug-ins folder in a scratch folder holding a bundle with the compiled
// message resources, crop-mark data and a picture, and beside the bundle
// the system's page sizes.
struct BundleScratch {
  ScratchFolder dir;
  std::string above = dir / "above";
  std::string plugIns = above + "/plug_ins";
  std::string bundle = plugIns + "/VelmarFolidorPlus5";
  std::string saved = gPluginBundle;
  BundleScratch() {
    fs::create_directories(bundle + "/Resources");
    for (const char* name : {"123.ldat", "200.ldat"})
      fs::copy_file(std::string(ZV_MESSAGE_RESOURCE_DIR) + "/" + name, bundle + "/Resources/" + name);
    WriteWholeFile(bundle + "/Resources/Crop1.dat", "0 0 m 10 10 l S\n");
    WriteWholeFile(bundle + "/Resources/104.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    ZvCabPtr sizes(ZvCabNewInner());
    ZvCabPutInt(sizes.get(), "Sizes:a4", 1);
    WriteWholeFile(plugIns + "/pagesize.sys.xml", ZvCabToXMLString(sizes.get()));
    for (const std::string& folder : {above, plugIns, bundle, bundle + "/Resources"}) ::chmod(folder.c_str(), 0755);
    gPluginBundle = bundle;
  }
  ~BundleScratch() { gPluginBundle = saved; }
  BundleScratch(const BundleScratch&) = delete;
  BundleScratch& operator=(const BundleScratch&) = delete;
};

struct BundleReader {
  const char* what;
  const char* reads;  // the file read, below the plug-ins folder
  std::function<bool()> read;
};

const std::vector<BundleReader>& BundleReaders() {
  static const std::vector<BundleReader> readers = {
      {"the message tables", "VelmarFolidorPlus5/Resources/200.ldat",
       [] {
         MessageTablePtr table(NewMessageTable(ASAtomFromString("en")));
         ReadMessagesFromControlResource(kMessageControlResource, "en", table.get());
         return std::string(GetMessageFromTableByKey(table.get(), "common.button.ok")) == "OK";
       }},
      {"the crop-mark data", "VelmarFolidorPlus5/Resources/Crop1.dat",
       [] {
         std::string bytes;
         return ZvBundleReadResource("Crop1.dat", &bytes) && !bytes.empty();
       }},
      {"a picture", "VelmarFolidorPlus5/Resources/104.svg", [] { return ZvBundleHasResource("104.svg"); }},
      {"the system's page sizes beside the bundle", "pagesize.sys.xml",
       [] {
         ZvCabPersistPtr persist(NewZvCabPersist("pagesize.sys"));
         return ZvCabPersistSetInstallDirectory(persist.get()) &&
                ZvCabGetInt(ZvCabPersistGetRoot(persist.get()), "Sizes:a4", 0) == 1;
       }},
  };
  return readers;
}

}  // namespace

TEST(BundleFiles, NothingIsReadWhereAnotherUserCouldHaveChangedIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give an item to another user or an ACL entry";
  struct Case {
    const char* what;
    const char* part;  // changed, below the scratch folder's "above": "" nothing
    uid_t owner;
    mode_t mode;
    bool acl;  // an ACL entry lets uid 65534 write it too
    bool refused;
    gid_t group = 0;  // the changed part's group when its owner is root
  } const cases[] = {
      {"everything root's", "", 0, 0, false, false},
      {"a sticky folder all may write on the way", "", 0, 01777, false, false},
      {"the resources folder through an ACL entry", "plug_ins/VelmarFolidorPlus5/Resources", 0, 0775, true, true},
      {"the resources folder of another user", "plug_ins/VelmarFolidorPlus5/Resources", kBundleOther, 0755, false,
       true},
      {"the resources folder all may write", "plug_ins/VelmarFolidorPlus5/Resources", 0, 0777, false, true},
      {"the message file through an ACL entry", "plug_ins/VelmarFolidorPlus5/Resources/200.ldat", 0, 0664, true, true},
      {"the bundle through an ACL entry", "plug_ins/VelmarFolidorPlus5", 0, 0775, true, true},
      {"the plug-ins folder through an ACL entry", "plug_ins", 0, 0775, true, true},
  };
  auto check = [](const Case& c) {
    BundleScratch scratch;
    const std::string changed = c.part[0] == '\0' ? scratch.above : scratch.above + "/" + c.part;
    if (c.mode != 0) {
      ASSERT_EQ(::chown(changed.c_str(), c.owner, c.owner == 0 ? c.group : c.owner), 0) << c.what;
      ASSERT_EQ(::chmod(changed.c_str(), c.mode), 0) << c.what;
    }
    if (c.acl) {
      ASSERT_TRUE(GiveAclWriter(changed, kBundleOther)) << c.what;
    }
    for (const BundleReader& reader : BundleReaders()) {
      const std::string reads = scratch.plugIns + "/" + reader.reads;
      // Refused when the changed part is the file read or a folder on its way.
      const bool onTheWay = c.refused && (reads == changed || reads.rfind(changed + "/", 0) == 0);
      testing::internal::CaptureStderr();
      const bool read = reader.read();
      const std::string said = testing::internal::GetCapturedStderr();
      EXPECT_EQ(read, !onTheWay) << c.what << ": " << reader.what << "\n" << said;
      if (onTheWay) {
        EXPECT_NE(said.find(changed + " (owner " + (c.owner == 0 ? "root" : "nobody") + ")"), std::string::npos)
            << c.what << ": " << reader.what << "\n"
            << said;
      }
    }
  };
  for (const Case& c : cases) check(c);
  // A group-writable resources folder is read while its group has no member,
  // and refused once a second user has that group as primary group.
  PrimaryGroupMate mate;
  if (!mate.GroupMade()) GTEST_SKIP() << mate.Why();
  check({"the resources folder of a group without members", "plug_ins/VelmarFolidorPlus5/Resources", 0, 0775, false,
         false, mate.Group()});
  if (!mate.Join()) GTEST_SKIP() << mate.Why();
  check({"the resources folder of another user's primary group", "plug_ins/VelmarFolidorPlus5/Resources", 0, 0775,
         false, true, mate.Group()});
}
