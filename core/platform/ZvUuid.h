// Unique identifiers and MD5 digests.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// A new random UUID in its 36-character text form (lower case), cut to size - 1.
void PlatformMakeUUidString(char* buffer, std::size_t size);

// A new random UUID text, as above.
std::string ZvNewUuidText();

// An MD5 computation in progress.
struct ZvMD5State;

// A new computation; raises genErrNoMemory when the library cannot make one.
// The caller owns it and destroys it with DestroyZvMD5State.
ZvMD5State* NewZvMD5State();
void DestroyZvMD5State(ZvMD5State* state);

// Feeds bytes to the computation.
void ZvMD5Update(ZvMD5State* state, const void* data, std::size_t length);

// Finishes the computation with its 16 bytes in digest; the state must not be
// fed again.
void ZvMD5Final(ZvMD5State* state, unsigned char digest[16]);

struct ZvMD5StateDeleter {
  void operator()(ZvMD5State* s) const { DestroyZvMD5State(s); }
};
using ZvMD5StatePtr = std::unique_ptr<ZvMD5State, ZvMD5StateDeleter>;
