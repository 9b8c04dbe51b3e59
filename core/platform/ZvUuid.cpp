// UUIDs from libuuid and MD5 digests from OpenSSL (see ZvUuid.h).
#include "core/platform/ZvUuid.h"

#include <openssl/evp.h>
#include <uuid/uuid.h>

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

struct ZvMD5State {
  EVP_MD_CTX* context = nullptr;
};

ZvMD5State* NewZvMD5State() {
  auto state = std::make_unique<ZvMD5State>();
  state->context = EVP_MD_CTX_new();
  if (state->context == nullptr || EVP_DigestInit_ex(state->context, EVP_md5(), nullptr) != 1) {
    EVP_MD_CTX_free(state->context);
    ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  }
  return state.release();
}

void DestroyZvMD5State(ZvMD5State* state) {
  if (state == nullptr) return;
  EVP_MD_CTX_free(state->context);
  delete state;
}

void ZvMD5Update(ZvMD5State* state, const void* data, std::size_t length) {
  if (state == nullptr || length == 0) return;
  EVP_DigestUpdate(state->context, data, length);
}

void ZvMD5Final(ZvMD5State* state, unsigned char digest[16]) {
  unsigned int length = 16;
  EVP_DigestFinal_ex(state->context, digest, &length);
}
