// pdfhost's plug-in folders, as pdfhost and the installer both find them
// from the XDG base directories.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/folders/HostFolders.h"

namespace {

// Sets an environment variable for the scope (null unsets it).
class EnvValue {
 public:
  EnvValue(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvValue() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace

TEST(HostFolders, UserAndSystemPlugInFolders) {
  EnvValue home("HOME", "/home/ada");
  {
    EnvValue data("XDG_DATA_HOME", "/data/ada");
    EnvValue dirs("XDG_DATA_DIRS", "relative:/opt/share/:/usr/share");
    EXPECT_EQ(HostUserPlugInFolder(), "/data/ada/pdfhost/plug_ins");
    EXPECT_EQ(HostSystemPlugInFolder(), "/opt/share/pdfhost/plug_ins");
    EXPECT_EQ(
        HostPlugInFolders("/usr/bin"),
        (std::vector<std::string>{"/usr/bin/plug_ins", "/data/ada/pdfhost/plug_ins", "/opt/share/pdfhost/plug_ins"}));
  }
  // A relative or missing XDG_DATA_HOME falls back to ~/.local/share; no
  // usable XDG_DATA_DIRS to /usr/local/share.
  EnvValue data("XDG_DATA_HOME", "not/absolute");
  EnvValue dirs("XDG_DATA_DIRS", nullptr);
  EXPECT_EQ(HostUserPlugInFolder(), "/home/ada/.local/share/pdfhost/plug_ins");
  EXPECT_EQ(HostSystemPlugInFolder(), "/usr/local/share/pdfhost/plug_ins");
}
