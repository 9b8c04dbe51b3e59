// Writers that the mode bits do not show, for tests of "may another user
// write this?": an ACL entry that lets one user write (written as the
// system stores it, in the "system.posix_acl_access" attribute), and a
// second user whose primary group is a given group (made with useradd -g,
// removed again with userdel). Both need root; the user also needs useradd.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace otherwriters {

// Runs a program with its arguments, without a shell, its output dropped;
// true when it exits with 0.
inline bool Run(const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline void PutLittleEndian(std::vector<unsigned char>* bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace otherwriters

// Gives the item an access ACL that lets the user write it (user::rwx,
// user:UID:rwx, group::r-x, mask::rwx, other::r-x, as setfacl -m u:UID:rwx
// makes it); the group bits of its mode become the mask's. True when set.
inline bool GiveAclWriter(const std::string& path, uid_t uid, std::uint16_t mask = 7) {
  std::vector<unsigned char> acl;
  otherwriters::PutLittleEndian(&acl, 2, 4);  // the attribute's version
  const struct {
    std::uint16_t tag, perm;
    std::uint32_t id;
  } entries[] = {{0x01, 7, 0xFFFFFFFFu},
                 {0x02, 7, uid},
                 {0x04, 5, 0xFFFFFFFFu},
                 {0x10, mask, 0xFFFFFFFFu},
                 {0x20, 5, 0xFFFFFFFFu}};
  for (const auto& entry : entries) {
    otherwriters::PutLittleEndian(&acl, entry.tag, 2);
    otherwriters::PutLittleEndian(&acl, entry.perm, 2);
    otherwriters::PutLittleEndian(&acl, entry.id, 4);
  }
  return ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
}

// A second user whose primary group is the group given, for the length of a
// scope: made with useradd -g (no home, no group of its own), removed with
// userdel. Made() is false (and Why() says why) where users cannot be made.
class PrimaryGroupMate {
 public:
  explicit PrimaryGroupMate(gid_t group) : name_("zvmate" + std::to_string(::getpid() % 100000)) {
    if (::geteuid() != 0) {
      why_ = "only root can make a user";
      return;
    }
    otherwriters::Run({"userdel", name_});  // one a killed run left behind
    made_ = otherwriters::Run({"useradd", "--no-create-home", "--no-user-group", "--gid", std::to_string(group),
                               "--shell", "/bin/false", name_});
    if (!made_) why_ = "useradd could not make a user here";
  }
  ~PrimaryGroupMate() {
    if (made_) otherwriters::Run({"userdel", name_});
  }
  PrimaryGroupMate(const PrimaryGroupMate&) = delete;
  PrimaryGroupMate& operator=(const PrimaryGroupMate&) = delete;
  bool Made() const { return made_; }
  const std::string& Why() const { return why_; }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::string why_;
  bool made_ = false;
};
