// Host streams (ASStm): reading from memory, from a client's procedure, from
// and to host files, and from the decoded data of Cos streams.
//
// Every stream is one record with a kind-specific source; reads fill the
// caller's buffer from a small internal buffer where the source is a
// procedure. Closing frees the record; a file stream leaves its file open.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "HostDocument.h"

// Gives one read and write interface over several kinds of source. Each opening function allocates
// a record tagged with its kind, and ReadBytes is where reads branch on that tag, with ReadStream
// and ASStmRead both drawing through it. ReadStreamInPlace bypasses it for memory streams, and
// ASStmWrite hands its bytes straight to the file. The read position lives in the record or the
// file, so successive reads continue where the last one stopped. The record belongs to whoever
// opened it until ASStmClose deletes it.
struct _t_ASStm {
  enum class Kind { Bytes, Proc, FileRead, FileWrite, Pull } kind = Kind::Bytes;
  std::string bytes;  // Bytes: the data
  // Offset of the next unread byte in bytes; for a Proc stream that string is the refill buffer,
  // so this is not a position in the whole stream.
  std::size_t pos = 0;
  ASProcStmRdExHandler handler = nullptr;  // Proc
  void* clientData = nullptr;
  // Set once the source reports its end and never cleared; Pull streams use it too.
  bool procAtEnd = false;
  ASFile file = nullptr;                                // FileRead / FileWrite
  std::function<std::size_t(char*, std::size_t)> pull;  // Pull: fills up to n bytes, 0 at the end
};

namespace zvhost {
namespace {

_t_ASStm* CheckStm(ASStm stm) {
  if (stm == nullptr) RaiseHost(ErrSysASFile, fileErrClosed);
  return stm;
}

// Loops until n bytes are delivered or the source ends, so a short count means the end, not a
// temporary shortage.
std::size_t ReadBytes(_t_ASStm* s, char* out, std::size_t n) {
  switch (s->kind) {
    case _t_ASStm::Kind::Bytes: {
      // A seek may have put pos past the end; without this test the unsigned subtraction would
      // wrap to a huge count.
      const std::size_t avail = s->pos < s->bytes.size() ? s->bytes.size() - s->pos : 0;
      const std::size_t k = std::min(n, avail);
      if (k) std::memcpy(out, s->bytes.data() + s->pos, k);
      s->pos += k;
      return k;
    }
    case _t_ASStm::Kind::Proc: {
      std::size_t done = 0;
      // Serve what is buffered first, then ask the procedure for more.
      while (done < n) {
        if (s->pos < s->bytes.size()) {
          const std::size_t k = std::min(n - done, s->bytes.size() - s->pos);
          std::memcpy(out + done, s->bytes.data() + s->pos, k);
          s->pos += k;
          done += k;
          continue;
        }
        if (s->procAtEnd) break;
        // The handler writes straight into the string, so it needs its full size before the call.
        // A read of 5000 bytes from a handler that gives 4096 each time takes 904 from the second
        // fill and leaves 3192 for the next read.
        s->bytes.assign(4096, '\0');
        s->pos = 0;
        const ASInt32 got = s->handler(s->bytes.data(), 4096, s->clientData);
        // A negative result ends the stream just as zero does; the caller sees only a short read.
        if (got <= 0) {
          s->procAtEnd = true;
          s->bytes.clear();
          break;
        }
        s->bytes.resize(static_cast<std::size_t>(std::min<ASInt32>(got, 4096)));
      }
      return done;
    }
    case _t_ASStm::Kind::FileRead: {
      std::size_t done = 0;
      while (done < n) {
        // The cap keeps the cast to ASTArraySize in range; larger reads take several rounds.
        const auto chunk = static_cast<ASTArraySize>(std::min<std::size_t>(n - done, 1u << 30));
        const ASTArraySize got = ASFileRead(s->file, out + done, chunk);
        if (got == 0) break;
        done += got;
      }
      return done;
    }
    case _t_ASStm::Kind::Pull: {
      std::size_t done = 0;
      while (done < n && !s->procAtEnd) {
        const std::size_t got = s->pull(out + done, n - done);
        if (got == 0) s->procAtEnd = true;
        done += got;
      }
      return done;
    }
    case _t_ASStm::Kind::FileWrite: RaiseHost(ErrSysASFile, fileErrRead);
  }
  return 0;
}

}  // namespace

ASStm NewStringStream(std::string bytes) {
  auto* s = new _t_ASStm;
  s->bytes = std::move(bytes);
  return s;
}

ASStm NewPullStream(std::function<std::size_t(char*, std::size_t)> pull) {
  auto* s = new _t_ASStm;
  s->kind = _t_ASStm::Kind::Pull;
  s->pull = std::move(pull);
  return s;
}

// A negative start reads on from the current position, and a negative length reads to the end.
std::string ReadStream(ASStm stm, ASInt32 start, ASInt32 length) {
  _t_ASStm* s = CheckStm(stm);
  if (start >= 0) {
    if (s->kind == _t_ASStm::Kind::Bytes) {
      s->pos = static_cast<std::size_t>(start);
    } else if (s->kind == _t_ASStm::Kind::FileRead) {
      ASFileSetPos(s->file, start);
    } else {
      // A procedure stream can only skip forwards from where it is.
      std::string skip(static_cast<std::size_t>(start), '\0');
      // The count is not needed: if the source ends during the skip, the loop below gets nothing
      // and the result is empty.
      ReadBytes(s, skip.data(), skip.size());
    }
  }
  std::string out;
  char buffer[16384];
  while (length < 0 || out.size() < static_cast<std::size_t>(length)) {
    std::size_t want = sizeof buffer;
    if (length >= 0) want = std::min(want, static_cast<std::size_t>(length) - out.size());
    const std::size_t got = ReadBytes(s, buffer, want);
    if (got == 0) break;
    out.append(buffer, got);
  }
  return out;
}

// The view points into the stream's own bytes, so it must not be used after ASStmClose. On false
// nothing has moved, and the caller can still use ReadStream.
bool ReadStreamInPlace(ASStm stm, ASInt32 start, ASInt32 length, std::string_view* bytes) {
  _t_ASStm* s = CheckStm(stm);
  if (s->kind != _t_ASStm::Kind::Bytes) return false;
  if (start >= 0) s->pos = static_cast<std::size_t>(start);
  // substr throws when its offset exceeds the size, hence the clamp. With 10 bytes, start 8 and
  // length 5, the view holds 2 bytes and pos becomes 10.
  const std::size_t from = std::min(s->pos, s->bytes.size());
  std::size_t n = s->bytes.size() - from;
  if (length >= 0) n = std::min(n, static_cast<std::size_t>(length));
  *bytes = std::string_view(s->bytes).substr(from, n);
  s->pos = from + n;
  return true;
}

ASStm ASMemStmRdOpen(const char* data, ASSize_t len) {
  if (data == nullptr && len != 0) RaiseHost(ErrSysNone, genErrBadParm);
  // The bytes are copied, so the caller's buffer need not outlive the stream.
  return NewStringStream(std::string(data ? data : "", len));
}

ASStm ASProcStmRdOpen(ASProcStmRdExHandler handler, void* clientData) {
  if (handler == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  auto* s = new _t_ASStm;
  s->kind = _t_ASStm::Kind::Proc;
  s->handler = handler;
  s->clientData = clientData;
  return s;
}

ASStm ASFileStmRdOpen(ASFile file, ASSize_t) {
  if (file == nullptr) RaiseHost(ErrSysASFile, fileErrClosed);
  auto* s = new _t_ASStm;
  s->kind = _t_ASStm::Kind::FileRead;
  s->file = file;
  return s;
}

ASStm ASFileStmWrOpen(ASFile file, ASSize_t) {
  if (file == nullptr) RaiseHost(ErrSysASFile, fileErrClosed);
  auto* s = new _t_ASStm;
  s->kind = _t_ASStm::Kind::FileWrite;
  s->file = file;
  return s;
}

ASTArraySize ASStmRead(char* ptr, ASTArraySize itemSize, ASTArraySize nItems, ASStm stm) {
  _t_ASStm* s = CheckStm(stm);
  if (itemSize == 0 || nItems == 0) return 0;
  if (ptr == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  const std::size_t total = static_cast<std::size_t>(itemSize) * nItems;
  // Only whole items count, though the bytes of a partial one are consumed: 10 bytes left with
  // items of 4 return 2.
  return static_cast<ASTArraySize>(ReadBytes(s, ptr, total) / itemSize);
}

ASTArraySize ASStmWrite(const char* ptr, ASTArraySize itemSize, ASTArraySize nItems, ASStm stm) {
  _t_ASStm* s = CheckStm(stm);
  if (s->kind != _t_ASStm::Kind::FileWrite) RaiseHost(ErrSysASFile, fileErrWrite);
  if (itemSize == 0 || nItems == 0) return 0;
  const std::size_t total = static_cast<std::size_t>(itemSize) * nItems;
  // Checked before the narrowing cast below, which would otherwise drop the high bits and write
  // too little.
  if (total > 0xFFFFFFFFu) RaiseHost(ErrSysNone, genErrBadParm);
  return ASFileWrite(s->file, ptr, static_cast<ASTArraySize>(total)) / itemSize;
}

void ASStmClose(ASStm stm) {
  if (stm == nullptr) return;
  if (stm->kind == _t_ASStm::Kind::FileWrite && stm->file != nullptr) ASFileFlush(stm->file);
  delete stm;
}

}  // namespace zvhost
