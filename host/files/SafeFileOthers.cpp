// "Could another user write this?": every writer the system allows, read
// from the descriptor held (see SafeFiles.h).
//
// Another user is anyone but this process's user, root and the item's
// owner. The mode bits say whether all may write; the group bits are the
// ACL's mask when the item has an ACL, so an item whose group bits deny
// write has no ACL entry that grants it either, and only then is the ACL
// (the "system.posix_acl_access" attribute) read: each user entry, the
// owning group's entry and each group entry that grants write under the
// mask names writers. A group's writers are its member list and every user
// whose primary group it is (the password database read whole). Whatever
// cannot be read (an ACL of an unknown form, a database that fails part
// way, a member without an account) counts as another user who may write.
// The writer found is kept for the refusal's message (safefiles::LastWriter):
// the ACL entry, the group and its member or the user whose primary group it
// is, the uid that has no account.
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/files/SafeFileWalk.h"

namespace {

// The writer the last answer "yes" of this thread found, in words.
thread_local std::string gWriter;

// The ACL's form in the attribute: a version word, then entries of a tag,
// the permissions and an id, little-endian.
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr std::uint32_t kAclVersion = 2;
constexpr std::size_t kAclHeader = 4;
constexpr std::size_t kAclEntry = 8;
enum : std::uint16_t {
  kAclUserObj = 0x01,
  kAclUser = 0x02,
  kAclGroupObj = 0x04,
  kAclGroup = 0x08,
  kAclMask = 0x10,
  kAclOther = 0x20,
};
constexpr std::uint16_t kAclWrite = 2;

struct AclEntry {
  std::uint16_t tag;
  std::uint16_t perm;
  std::uint32_t id;
};

enum class AclRead { kNone, kRead, kUnreadable };

std::uint32_t LittleEndian(const unsigned char* bytes, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

// The item's access ACL. An O_PATH descriptor has no attributes of its own
// to the system, so it is read through its /proc name, which is the item
// itself.
AclRead ReadAccessAcl(int fd, std::vector<AclEntry>* entries) {
  std::vector<unsigned char> bytes(512);
  const std::string byName = "/proc/self/fd/" + std::to_string(fd);
  ssize_t size = -1;
  for (int tries = 0; tries < 4; ++tries) {
    size = ::fgetxattr(fd, kAccessAcl, bytes.data(), bytes.size());
    if (size < 0 && errno == EBADF) size = ::getxattr(byName.c_str(), kAccessAcl, bytes.data(), bytes.size());
    if (size >= 0 || errno != ERANGE) break;
    bytes.resize(bytes.size() * 8);
  }
  if (size < 0)
    return errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP ? AclRead::kNone : AclRead::kUnreadable;
  const auto length = static_cast<std::size_t>(size);
  if (length < kAclHeader || (length - kAclHeader) % kAclEntry != 0 || LittleEndian(bytes.data(), 4) != kAclVersion)
    return AclRead::kUnreadable;
  for (std::size_t at = kAclHeader; at < length; at += kAclEntry) {
    entries->push_back(AclEntry{static_cast<std::uint16_t>(LittleEndian(&bytes[at], 2)),
                                static_cast<std::uint16_t>(LittleEndian(&bytes[at + 2], 2)),
                                LittleEndian(&bytes[at + 4], 4)});
  }
  return AclRead::kRead;
}

bool AnotherUser(uid_t uid, uid_t owner) { return uid != 0 && uid != ::geteuid() && uid != owner; }

std::vector<char> EntryBuffer(int which) {
  const long size = ::sysconf(which);
  return std::vector<char>(size > 0 ? static_cast<std::size_t>(size) : 16384);
}

// "user NAME", or "uid N, which has no account".
std::string UserWords(uid_t uid) {
  std::vector<char> text = EntryBuffer(_SC_GETPW_R_SIZE_MAX);
  struct passwd entry {};
  struct passwd* found = nullptr;
  while (::getpwuid_r(uid, &entry, text.data(), text.size(), &found) == ERANGE && text.size() < (1u << 24))
    text.resize(text.size() * 2);
  if (found == nullptr || found->pw_name == nullptr) return "uid " + std::to_string(uid) + ", which has no account,";
  return std::string("user ") + found->pw_name;
}

// "group NAME", or "group N" for one without an entry.
std::string GroupWords(gid_t gid) {
  std::vector<char> text = EntryBuffer(_SC_GETGR_R_SIZE_MAX);
  struct group entry {};
  struct group* found = nullptr;
  while (::getgrgid_r(gid, &entry, text.data(), text.size(), &found) == ERANGE && text.size() < (1u << 24))
    text.resize(text.size() * 2);
  if (found == nullptr || found->gr_name == nullptr) return "group " + std::to_string(gid);
  return std::string("group ") + found->gr_name;
}

// The uid of an account name; false when it has none or it cannot be read.
bool UidOfName(const char* name, uid_t* uid) {
  std::vector<char> text = EntryBuffer(_SC_GETPW_R_SIZE_MAX);
  struct passwd entry {};
  struct passwd* found = nullptr;
  int error = 0;
  while ((error = ::getpwnam_r(name, &entry, text.data(), text.size(), &found)) == ERANGE && text.size() < (1u << 24))
    text.resize(text.size() * 2);
  if (error != 0 || found == nullptr) return false;
  *uid = found->pw_uid;
  return true;
}

// The password database is walked by one thread at a time: its position is
// the process's.
std::mutex gPasswordWalk;

// True when a user other than owner (and this user and root) has the group
// as primary group, or the database cannot be read whole; *who says which.
bool PrimaryGroupOfAnother(gid_t group, uid_t owner, std::string* who) {
  std::lock_guard<std::mutex> hold(gPasswordWalk);
  std::vector<char> text = EntryBuffer(_SC_GETPW_R_SIZE_MAX);
  ::setpwent();
  bool another = false;
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int error = ::getpwent_r(&entry, text.data(), text.size(), &found);
    if (error == ERANGE && text.size() < (1u << 24)) {
      text.resize(text.size() * 2);  // the same entry is read again
      continue;
    }
    if (error == ENOENT && found == nullptr) break;  // the end
    if (error != 0 || found == nullptr) {
      another = true;  // the database could not be read whole
      *who = "the user database cannot be read whole";
      break;
    }
    if (found->pw_gid == group && AnotherUser(found->pw_uid, owner)) {
      another = true;
      *who = "it is the primary group of user " + std::string(found->pw_name != nullptr ? found->pw_name : "?");
      break;
    }
  }
  ::endpwent();
  return another;
}

// True when another user may be in the group: a member of its list or a
// user whose primary group it is; also when that cannot be read. *who says
// which.
bool GroupHoldsAnother(gid_t group, uid_t owner, std::string* who) {
  std::vector<char> text = EntryBuffer(_SC_GETGR_R_SIZE_MAX);
  struct group entry {};
  struct group* found = nullptr;
  int error = 0;
  while ((error = ::getgrgid_r(group, &entry, text.data(), text.size(), &found)) == ERANGE && text.size() < (1u << 24))
    text.resize(text.size() * 2);
  if (error != 0) {
    *who = "its members cannot be read";
    return true;
  }
  if (found != nullptr) {
    for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
      uid_t uid = 0;
      if (!UidOfName(*member, &uid)) {
        *who = "its member " + std::string(*member) + " has no account";
        return true;
      }
      if (AnotherUser(uid, owner)) {
        *who = "user " + std::string(*member) + " is in it";
        return true;
      }
    }
  }
  return PrimaryGroupOfAnother(group, owner, who);
}

// Notes the writer found and answers true.
bool Writer(std::string text) {
  gWriter = std::move(text);
  return true;
}

}  // namespace

namespace safefiles {

bool WritableByOthers(int fd, const struct stat& info) {
  if ((info.st_mode & S_IWOTH) != 0) return Writer("every user may write it");
  if ((info.st_mode & S_IWGRP) == 0) return false;
  std::vector<AclEntry> acl;
  std::string who;
  switch (ReadAccessAcl(fd, &acl)) {
    case AclRead::kNone:
      if (!GroupHoldsAnother(info.st_gid, info.st_uid, &who)) return false;
      return Writer(GroupWords(info.st_gid) + " may write it, and " + who);
    case AclRead::kUnreadable: return Writer("its ACL cannot be read");
    case AclRead::kRead: break;
  }
  std::uint16_t mask = 7;  // without a mask entry nothing is masked
  for (const AclEntry& entry : acl)
    if (entry.tag == kAclMask) mask = entry.perm;
  for (const AclEntry& entry : acl) {
    const bool writes = (entry.perm & kAclWrite) != 0 && (mask & kAclWrite) != 0;
    switch (entry.tag) {
      case kAclUserObj:
      case kAclMask: break;
      case kAclUser:
        if (writes && AnotherUser(entry.id, info.st_uid))
          return Writer(UserWords(entry.id) + " may write it (an ACL entry)");
        break;
      case kAclGroupObj:
        if (writes && GroupHoldsAnother(info.st_gid, info.st_uid, &who))
          return Writer(GroupWords(info.st_gid) + " may write it (an ACL entry), and " + who);
        break;
      case kAclGroup:
        if (writes && GroupHoldsAnother(entry.id, info.st_uid, &who))
          return Writer(GroupWords(entry.id) + " may write it (an ACL entry), and " + who);
        break;
      case kAclOther:
        if ((entry.perm & kAclWrite) != 0) return Writer("every user may write it (an ACL entry)");
        break;
      default: return Writer("its ACL holds an entry of a kind not known here");
    }
  }
  return false;
}

std::string LastWriter() { return gWriter; }

bool ClosedToOthers(int fd, const struct stat& info) {
  return SafeFileOwnerTrusted(info.st_uid) && !WritableByOthers(fd, info);
}

bool SharedSticky(int fd, const struct stat& info) {
  return (info.st_mode & S_ISVTX) != 0 && WritableByOthers(fd, info);
}

}  // namespace safefiles

bool SafeFileOwnerTrusted(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

std::string SafeFileLastWriter() { return safefiles::LastWriter(); }

bool SafeFileWritableByOthers(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return true;
  return safefiles::WritableByOthers(fd, info);
}
