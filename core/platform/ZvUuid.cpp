// UUIDs from libuuid and MD5 digests (see ZvUuid.h).
#include "core/platform/ZvUuid.h"

#include <uuid/uuid.h>

#include <qpdf/QPDFCryptoProvider.hh>

#include <exception>
#include <memory>
#include <new>

#include "core/platform/ZvBufferText.h"
#include "host/api/HostCalls.h"

std::string ZvNewUuidText() {
  uuid_t id;
  uuid_generate_random(id);
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}

void PlatformMakeUUidString(char* buffer, std::size_t size) { ZvCopyTextToBuffer(buffer, size, ZvNewUuidText()); }

// MD5 from the crypto provider of the PDF library the host already loads (a
// cryptography library of its own cost every run about 1.4 MB at start).
struct ZvMD5State {
  std::shared_ptr<QPDFCryptoImpl> md5;
};

ZvMD5State* NewZvMD5State() {
  auto* state = new (std::nothrow) ZvMD5State;
  if (state == nullptr) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  try {
    state->md5 = QPDFCryptoProvider::getImpl();
    state->md5->MD5_init();
  } catch (const std::exception&) {
    delete state;
    ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  }
  return state;
}

void DestroyZvMD5State(ZvMD5State* state) { delete state; }

void ZvMD5Update(ZvMD5State* state, const void* data, std::size_t length) {
  if (state == nullptr || length == 0) return;
  state->md5->MD5_update(static_cast<const unsigned char*>(data), length);
}

void ZvMD5Final(ZvMD5State* state, unsigned char digest[16]) {
  state->md5->MD5_finalize();
  state->md5->MD5_digest(digest);
}
