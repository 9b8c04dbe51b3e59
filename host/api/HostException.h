// The host's error mechanism: a C++ exception carrying a host error code.
//
// ASRaise throws it; handlers catch it by reference, read the code, clean up
// (RAII) and either report the error or rethrow. It crosses the boundary
// between the host and a plug-in, so it is a plain type with no virtual
// state beyond std::exception.
#pragma once

#include <exception>

#include "ASTypes.h"

class HostException : public std::exception {
 public:
  explicit HostException(ASErrorCode code) noexcept : code_(code) {}
  ASErrorCode code() const noexcept { return code_; }
  ASInt32 system() const noexcept { return ErrGetSystem(code_); }
  ASInt32 severity() const noexcept { return ErrGetSeverity(code_); }
  const char* what() const noexcept override { return "host error"; }

 private:
  ASErrorCode code_;
};
