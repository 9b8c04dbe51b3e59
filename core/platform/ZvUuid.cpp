// UUIDs from libuuid and MD5 digests (see ZvUuid.h).
#include "core/platform/ZvUuid.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// MD5 as RFC 1321 defines it, computed here: the plug-in needs it for short
// texts only, and a cryptography library loaded for it cost every run about
// 1.4 MB of memory at start.
struct ZvMD5State {
  std::uint32_t h[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  unsigned char block[64] = {};
  std::size_t used = 0;      // bytes waiting in block
  std::uint64_t length = 0;  // bytes fed in all
};

namespace {

constexpr std::uint32_t kSines[64] = {
    0xd76aa478u, 0xe8c7b756u, 0x242070dbu, 0xc1bdceeeu, 0xf57c0fafu, 0x4787c62au, 0xa8304613u, 0xfd469501u,
    0x698098d8u, 0x8b44f7afu, 0xffff5bb1u, 0x895cd7beu, 0x6b901122u, 0xfd987193u, 0xa679438eu, 0x49b40821u,
    0xf61e2562u, 0xc040b340u, 0x265e5a51u, 0xe9b6c7aau, 0xd62f105du, 0x02441453u, 0xd8a1e681u, 0xe7d3fbc8u,
    0x21e1cde6u, 0xc33707d6u, 0xf4d50d87u, 0x455a14edu, 0xa9e3e905u, 0xfcefa3f8u, 0x676f02d9u, 0x8d2a4c8au,
    0xfffa3942u, 0x8771f681u, 0x6d9d6122u, 0xfde5380cu, 0xa4beea44u, 0x4bdecfa9u, 0xf6bb4b60u, 0xbebfbc70u,
    0x289b7ec6u, 0xeaa127fau, 0xd4ef3085u, 0x04881d05u, 0xd9d4d039u, 0xe6db99e5u, 0x1fa27cf8u, 0xc4ac5665u,
    0xf4292244u, 0x432aff97u, 0xab9423a7u, 0xfc93a039u, 0x655b59c3u, 0x8f0ccc92u, 0xffeff47du, 0x85845dd1u,
    0x6fa87e4fu, 0xfe2ce6e0u, 0xa3014314u, 0x4e0811a1u, 0xf7537e82u, 0xbd3af235u, 0x2ad7d2bbu, 0xeb86d391u};
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Compress(std::uint32_t h[4], const unsigned char block[64]) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i)
    m[i] = static_cast<std::uint32_t>(block[4 * i]) | static_cast<std::uint32_t>(block[4 * i + 1]) << 8 |
           static_cast<std::uint32_t>(block[4 * i + 2]) << 16 | static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    std::uint32_t f = 0;
    int g = 0;
    switch (round) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
    }
    const std::uint32_t next = b + RotateLeft(a + f + kSines[i] + m[g], kShifts[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
}

}  // namespace

ZvMD5State* NewZvMD5State() {
  auto* state = new (std::nothrow) ZvMD5State;
  if (state == nullptr) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  return state;
}

void DestroyZvMD5State(ZvMD5State* state) { delete state; }

void ZvMD5Update(ZvMD5State* state, const void* data, std::size_t length) {
  if (state == nullptr || length == 0) return;
  const auto* bytes = static_cast<const unsigned char*>(data);
  state->length += length;
  while (length > 0) {
    const std::size_t take = std::min(length, sizeof state->block - state->used);
    std::memcpy(state->block + state->used, bytes, take);
    state->used += take;
    bytes += take;
    length -= take;
    if (state->used == sizeof state->block) {
      Compress(state->h, state->block);
      state->used = 0;
    }
  }
}

void ZvMD5Final(ZvMD5State* state, unsigned char digest[16]) {
  // A one bit, zeros up to 56 bytes of a block, then the length in bits.
  const std::uint64_t bits = state->length * 8;
  static const unsigned char kPad[64] = {0x80};
  const std::size_t pad = state->used < 56 ? 56 - state->used : 120 - state->used;
  ZvMD5Update(state, kPad, pad);
  unsigned char tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<unsigned char>(bits >> (8 * i));
  ZvMD5Update(state, tail, sizeof tail);
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<unsigned char>(state->h[i / 4] >> (8 * (i % 4)));
}
