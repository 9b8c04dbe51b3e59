// Errors: raising, registered error strings and the texts of the host's own
// codes. Registered strings get codes in system ErrSysXtn, numbered in the
// order of registration from 1.
#include <cstring>
#include <string>
#include <vector>

#include "HostImpl.h"

namespace zvhost {
namespace {

std::vector<std::string>& Registered() {
  static std::vector<std::string> texts;
  return texts;
}

const char* BuiltInText(ASErrorCode code) {
  switch (ErrGetSystem(code)) {
    case ErrSysNone:
      switch (ErrGetCode(code)) {
        case genErrNoError: return "No error";
        case genErrGeneral: return "General error";
        case genErrNoMemory: return "Out of memory";
        case genErrBadParm: return "Bad parameter";
        case genErrMissingHostCall: return "The host does not offer this call";
        case genErrBadUnlock: return "Unbalanced release";
        case genErrResourceLoadFailed: return "A resource could not be loaded";
        default: return nullptr;
      }
    default:
      return nullptr;
  }
}

}  // namespace

void ASRaise(ASErrorCode error) { throw HostException(error); }

ASErrorCode ASRegisterErrorString(ASInt32 severity, const char* errorString) {
  auto& texts = Registered();
  if (texts.size() >= 0xFFFF) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  texts.emplace_back(errorString ? errorString : "");
  return ErrBuildCode(severity, ErrSysXtn, static_cast<ASInt32>(texts.size()));
}

const char* ASGetErrorString(ASErrorCode errorCode, char* buffer, ASSize_t lenBuffer) {
  std::string text;
  if (ErrGetSystem(errorCode) == ErrSysXtn) {
    const auto& texts = Registered();
    const auto n = static_cast<std::size_t>(ErrGetCode(errorCode));
    if (n >= 1 && n <= texts.size()) text = texts[n - 1];
  }
  if (text.empty()) {
    const char* builtIn = BuiltInText(errorCode);
    text = builtIn ? builtIn : "Unknown error " + std::to_string(ErrGetSystem(errorCode)) + ":" +
                                   std::to_string(ErrGetCode(errorCode));
  }
  if (buffer == nullptr || lenBuffer == 0) return buffer;
  const std::size_t n = std::min<std::size_t>(text.size(), lenBuffer - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return buffer;
}

}  // namespace zvhost
