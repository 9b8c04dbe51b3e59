// The input that documents of the default file system are read through.
//
// The PDF library's own file input positions a C stream before every read,
// and the C library asks the kernel each time: reading a ten-thousand-page
// file took more than 600,000 seek system calls, about a tenth of a whole
// imposition run. This input keeps its position itself and reads with
// pread(2) through one cached block, so a seek is an assignment and most
// small reads (object headers, tokens, cross-reference lines) are copies
// from the block. It behaves as the library's buffer input does (the model
// the tests compare it with): reads past the end answer 0 and remember the
// end as the last offset, a seek before the start raises. A file that
// shrinks while it is open reads as ending there, never as a fault.
#include <fcntl.h>
#include <qpdf/InputSource.hh>
#include <qpdf/QPDFSystemError.hh>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "HostDocument.h"

namespace zvhost {
namespace {

class PreadInputSource final : public InputSource {
 public:
  PreadInputSource(std::string name, int fd) : name_(std::move(name)), fd_(fd), block_(kBlockSize) {}
  ~PreadInputSource() override { ::close(fd_); }
  PreadInputSource(const PreadInputSource&) = delete;
  PreadInputSource& operator=(const PreadInputSource&) = delete;

  qpdf_offset_t findAndSkipNextEOL() override {
    // The offset of the next end-of-line character; the position is left
    // after the run of CR and LF characters that starts there. Without one:
    // the end of the file, where the position is left.
    if (!Fill(position_)) {
      position_ = std::min(position_, FileSize());
      last_offset = position_;
      return position_;
    }
    for (;;) {
      if (!Fill(position_)) return position_;
      const char* start = block_.data() + (position_ - blockStart_);
      const std::size_t available = static_cast<std::size_t>(blockStart_ + blockLength_ - position_);
      const char* end = start + available;
      const char* eol = std::find_if(start, end, [](char c) { return c == '\r' || c == '\n'; });
      if (eol == end) {
        position_ += static_cast<qpdf_offset_t>(available);
        continue;
      }
      const qpdf_offset_t result = position_ + (eol - start);
      position_ = result;
      for (;;) {
        if (!Fill(position_)) break;
        const char c = block_[static_cast<std::size_t>(position_ - blockStart_)];
        if (c != '\r' && c != '\n') break;
        ++position_;
      }
      return result;
    }
  }

  const std::string& getName() const override { return name_; }

  qpdf_offset_t tell() override { return position_; }

  void seek(qpdf_offset_t offset, int whence) override {
    qpdf_offset_t base = 0;
    if (whence == SEEK_CUR) base = position_;
    else if (whence == SEEK_END) base = FileSize();
    else if (whence != SEEK_SET) throw std::logic_error(name_ + ": invalid argument to seek");
    if (offset < 0 && (offset == std::numeric_limits<qpdf_offset_t>::min() || base < -offset))
      throw std::runtime_error(name_ + ": seek before beginning of file");
    if (offset > 0 && base > std::numeric_limits<qpdf_offset_t>::max() - offset)
      throw std::runtime_error(name_ + ": seek beyond the largest offset");
    position_ = base + offset;
  }

  void rewind() override { position_ = 0; }

  size_t read(char* buffer, size_t length) override {
    last_offset = position_;
    std::size_t done = 0;
    while (done < length) {
      if (length - done >= kBlockSize) {
        // Large reads (stream data) go straight to the caller's buffer.
        const std::size_t n = Pread(buffer + done, length - done, position_);
        if (n == 0) break;
        done += n;
        position_ += static_cast<qpdf_offset_t>(n);
        continue;
      }
      if (!Fill(position_)) break;
      const std::size_t available = static_cast<std::size_t>(blockStart_ + blockLength_ - position_);
      const std::size_t n = std::min(available, length - done);
      std::memcpy(buffer + done, block_.data() + (position_ - blockStart_), n);
      done += n;
      position_ += static_cast<qpdf_offset_t>(n);
    }
    // Nothing read: the end of the file is the last offset (the position stays).
    if (done == 0 && length > 0) last_offset = std::min(position_, FileSize());
    return done;
  }

  void unreadCh(char /*ch*/) override {
    if (position_ > 0) --position_;
  }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // Reads up to length bytes at offset; 0 at the end of the file.
  std::size_t Pread(char* buffer, std::size_t length, qpdf_offset_t offset) {
    for (;;) {
      const ssize_t n = ::pread(fd_, buffer, length, static_cast<off_t>(offset));
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw QPDFSystemError(std::string("read ") + name_, errno);
    }
  }

  // Makes the block hold the byte at offset; false at or past the end.
  bool Fill(qpdf_offset_t offset) {
    if (offset >= blockStart_ && offset < blockStart_ + blockLength_) return true;
    blockStart_ = offset;
    blockLength_ = 0;
    blockLength_ = static_cast<qpdf_offset_t>(Pread(block_.data(), block_.size(), offset));
    return blockLength_ > 0;
  }

  qpdf_offset_t FileSize() const {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) throw QPDFSystemError(std::string("stat ") + name_, errno);
    return static_cast<qpdf_offset_t>(status.st_size);
  }

  std::string name_;
  int fd_;
  std::vector<char> block_;
  qpdf_offset_t blockStart_ = 0;
  qpdf_offset_t blockLength_ = 0;
  qpdf_offset_t position_ = 0;
};

}  // namespace

std::shared_ptr<InputSource> NewFileInputSource(const std::string& path) {
  ASErrorCode error = 0;
  const int fd = OpenRegularFile(path, O_RDONLY, &error);
  if (fd < 0) ASRaise(error);
  return std::make_shared<PreadInputSource>(path, fd);
}

}  // namespace zvhost
