// The helper's statuses and the frames of its serving mode (see ZvPrivProtocol.h).
#include "core/privileged/ZvPrivProtocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Reads one byte; false at the end of the input or on an error.
bool ReadByte(int fd, char* c) {
  for (;;) {
    const ssize_t n = read(fd, c, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// Reads a decimal number ended by a line feed, at most limit.
bool ReadNumber(int fd, std::size_t limit, std::size_t* value) {
  std::size_t number = 0;
  int digits = 0;
  for (;;) {
    char c = 0;
    if (!ReadByte(fd, &c)) return false;
    if (c == '\n') break;
    if (c < '0' || c > '9' || ++digits > 9) return false;
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  if (digits == 0 || number > limit) return false;
  *value = number;
  return true;
}

bool ReadBytes(int fd, std::size_t count, std::string* out) {
  out->assign(count, '\0');
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = read(fd, out->data() + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void AppendField(std::string* frame, const std::string& bytes) {
  *frame += std::to_string(bytes.size());
  *frame += '\n';
  *frame += bytes;
}

}  // namespace

int ZvPrivStatusForError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return kZvPrivDiskFull;
    case EACCES:
    case EPERM:
    case EROFS: return kZvPrivNoPermission;
    case ELOOP: return kZvPrivRefused;
    default: return kZvPrivFailed;
  }
}

std::string ZvPrivEncodeRequest(const std::vector<std::string>& args) {
  std::string frame = std::to_string(args.size()) + "\n";
  for (const std::string& a : args) AppendField(&frame, a);
  return frame;
}

// The length of the reason's first bytes within the limit, ending on a whole
// UTF-8 character (the reason may hold a path). The helper program links no
// text library, so the cut is made here.
static std::size_t ReasonLength(const std::string& reason) {
  if (reason.size() <= kZvPrivMaxReasonBytes) return reason.size();
  std::size_t cut = kZvPrivMaxReasonBytes;
  while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

std::string ZvPrivEncodeReply(int status, const std::string& reason) {
  std::string frame = std::to_string(status < 0 ? 0 : status) + "\n";
  AppendField(&frame, reason.substr(0, ReasonLength(reason)));
  return frame;
}

bool ZvPrivReadRequest(int fd, std::vector<std::string>* args) {
  args->clear();
  std::size_t count = 0;
  if (!ReadNumber(fd, kZvPrivMaxArguments, &count) || count == 0) return false;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t length = 0;
    std::string arg;
    if (!ReadNumber(fd, kZvPrivMaxArgumentBytes, &length) || !ReadBytes(fd, length, &arg)) return false;
    // An argument vector holds no NUL bytes.
    if (arg.find('\0') != std::string::npos) return false;
    args->push_back(std::move(arg));
  }
  return true;
}

bool ZvPrivReadReply(int fd, int* status, std::string* reason) {
  std::size_t value = 0;
  std::size_t length = 0;
  if (!ReadNumber(fd, 255, &value) || !ReadNumber(fd, kZvPrivMaxReasonBytes, &length)) return false;
  if (!ReadBytes(fd, length, reason)) return false;
  *status = static_cast<int>(value);
  return true;
}

bool ZvPrivWriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // send() on the socket never raises SIGPIPE; other descriptors use write().
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}
