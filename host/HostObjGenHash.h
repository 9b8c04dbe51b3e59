// A hash of an indirect object's number and generation, for the host's
// unordered tables keyed by object.
#pragma once

#include <cstddef>
#include <functional>

#include <qpdf/QPDFObjGen.hh>

namespace zvhost {

struct ObjGenHash {
  std::size_t operator()(const QPDFObjGen& og) const noexcept {
    return std::hash<unsigned long long>()(static_cast<unsigned long long>(static_cast<unsigned>(og.getObj())) << 16 ^
                                           static_cast<unsigned long long>(static_cast<unsigned>(og.getGen())));
  }
};

}  // namespace zvhost
