// Writers that the mode bits do not show, for tests of "may another user
// write this?": an ACL entry that lets one user write (written as the
// system stores it, in the "system.posix_acl_access" attribute), and a
// second user whose primary group is a group made for it (groupadd, then
// useradd -g; both removed again). Both need root; the user also needs useradd.
#pragma once

#include <fcntl.h>
#include <grp.h>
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

// A group of its own and a second user whose primary group it is, for the
// length of a scope: the group made with groupadd (no members), the user with
// useradd -g (no home, no group of its own); both removed again. An item
// given to Group() with group write is writable by another user only while
// the user exists, and no other test's file is in that group, so tests that
// run beside it in other processes judge their own files as before (root's
// group would have made every root:root group-writable item count as
// writable by others for that while). Made() is false (and Why() says why)
// where groups or users cannot be made.
class PrimaryGroupMate {
 public:
  PrimaryGroupMate()
      : group_name_("zvgrp" + std::to_string(::getpid() % 100000)),
        name_("zvmate" + std::to_string(::getpid() % 100000)) {
    if (::geteuid() != 0) {
      why_ = "only root can make a group and a user";
      return;
    }
    // Ones a killed run left behind.
    otherwriters::Run({"userdel", name_});
    otherwriters::Run({"groupdel", group_name_});
    if (!otherwriters::Run({"groupadd", group_name_})) {
      why_ = "groupadd could not make a group here";
      return;
    }
    group_made_ = true;
    const struct group* entry = ::getgrnam(group_name_.c_str());
    if (entry == nullptr) {
      why_ = "the group made cannot be read back";
      return;
    }
    group_ = entry->gr_gid;
  }
  ~PrimaryGroupMate() {
    if (made_) otherwriters::Run({"userdel", name_});
    if (group_made_) otherwriters::Run({"groupdel", group_name_});
  }
  PrimaryGroupMate(const PrimaryGroupMate&) = delete;
  PrimaryGroupMate& operator=(const PrimaryGroupMate&) = delete;

  // The group, with no member until Join().
  bool GroupMade() const { return group_made_ && group_ != 0; }
  gid_t Group() const { return group_; }
  // Makes the user, whose primary group is Group(); false (Why()) when not.
  bool Join() {
    if (!GroupMade()) return false;
    made_ = otherwriters::Run({"useradd", "--no-create-home", "--no-user-group", "--gid", std::to_string(group_),
                               "--shell", "/bin/false", name_});
    if (!made_) why_ = "useradd could not make a user here";
    return made_;
  }
  // Puts an existing user on the group's member list, or takes it off again
  // (gpasswd); false when that cannot be done here.
  bool AddMember(const std::string& user) {
    return GroupMade() && otherwriters::Run({"gpasswd", "--add", user, group_name_});
  }
  bool RemoveMember(const std::string& user) {
    return GroupMade() && otherwriters::Run({"gpasswd", "--delete", user, group_name_});
  }
  bool Made() const { return made_; }
  const std::string& Why() const { return why_; }
  const std::string& Name() const { return name_; }

 private:
  std::string group_name_;
  std::string name_;
  std::string why_;
  gid_t group_ = 0;
  bool group_made_ = false;
  bool made_ = false;
};
