// The parameter records of the even/odd command ("EvenOddShuffle") and the
// reverse command ("ReversePageOrder"), and the only code that names their
// keys. Every member is empty when its key is absent (or holds another
// type), so each reader keeps the default it gives a missing key.
#pragma once
#include <optional>

#include "host/api/ASTypes.h"

struct SZvCab;

namespace evenodd_key {
inline constexpr const char kAction[] = "Action";
inline constexpr const char kNewDoc[] = "NewDoc";
inline constexpr const char kReverseEven[] = "ReverseEven";
inline constexpr const char kFlipEven[] = "FlipEven";
// The two windows a merge takes (the dialog's window lists; run-time only).
inline constexpr const char kOddAVDoc[] = "OddAVDoc";
inline constexpr const char kEvenAVDoc[] = "EvenAVDoc";
}  // namespace evenodd_key

struct SEvenOddParams {
  std::optional<ASInt32> action{};  // index into kEvenOddActionNames; kParamUnknownChoice for another atom
  std::optional<bool> newDoc{};
  std::optional<bool> reverseEven{};
  std::optional<bool> flipEven{};

  static SEvenOddParams FromCab(SZvCab* params);
  // Writes the members (core/cabinet/ZvCabParams.h; an unknown action leaves the key as it is).
  void ToCab(SZvCab* params) const;
  bool operator==(const SEvenOddParams&) const = default;
  // Every member with its key (core/cabinet/ZvCabParams.h); Self is the record, const or not.
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);
};

namespace reverse_key {
inline constexpr const char kNewDoc[] = "NewDoc";
}  // namespace reverse_key

struct SReverseParams {
  std::optional<bool> newDoc{};  // reversed into a new document

  static SReverseParams FromCab(SZvCab* params);
  void ToCab(SZvCab* params) const;
  bool operator==(const SReverseParams&) const = default;
  // Every member with its key (core/cabinet/ZvCabParams.h); Self is the record, const or not.
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);
};
