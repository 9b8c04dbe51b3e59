// The masking-tape command's parameters ("AddMaskingTape") as a record, and
// the only code that names their cabinet keys. Every member is empty when
// its key is absent (or holds another type), so each reader keeps the
// default it has always had, and ToCab writes back what FromCab read. Change
// a setting by reading the record, changing it and writing it back.
//
// The box lists are kept as the number-list text the cabinet stores
// (ZvCabPutDoubleArray); the engine reads their numbers through
// MaskListValues (MaskingTapeEngine.h) under the keys below.
#pragma once

#include <optional>
#include <string>

#include "host/api/ASTypes.h"

struct SZvCab;

// The keys, for the dialog elements bound to them and the list readers.
namespace MaskKey {
inline constexpr char kXYWHList[] = "XYWHList";
inline constexpr char kOrigin[] = "Origin";
inline constexpr char kPositions[] = "Positions";
inline constexpr char kMaskColour[] = "MaskColour";
inline constexpr char kRequires[] = "Requires";
inline constexpr char kNewDoc[] = "NewDoc";
inline constexpr char kInteractive[] = "Interactive";
inline constexpr char kReload[] = "Reload";
}  // namespace MaskKey

// The command's key.
inline constexpr char kMaskCommandKey[] = "AddMaskingTape";

// The version label of a run in a colour other than the default.
inline constexpr char kMaskColourRequires[] = "vf4alphabase[VF 4.0/VBF 4.0 alpha]";

struct SMaskParams {
  // Boxes as x, y, width, height in points, measured from the corner that
  // origin names in the page's visible coordinates.
  std::optional<std::string> xywhList{};
  std::optional<ASInt32> origin{};  // index into kWhatPageAlignNames; kParamUnknownChoice for another atom
  // The older form, used when there is no "XYWHList": x1, y1, x2, y2 per box
  // in the page's user space.
  std::optional<std::string> positions{};
  std::optional<std::string> maskColour{};       // a colour text (pdf/colour/ImpCol.h); white when absent
  std::optional<std::string> requiredVersion{};  // the version label the parameters need
  std::optional<bool> newDoc{};
  std::optional<bool> interactive{};  // the modeless dialog may open
  std::optional<bool> reload{};       // the modeless dialog loads the list's boxes when it opens

  static SMaskParams FromCab(SZvCab* params);
  // Writes the members that are set (an unknown origin leaves its key as it is).
  void ToCab(SZvCab* params) const;
  bool operator==(const SMaskParams&) const = default;
  // Every member with its key (core/cabinet/ZvCabParams.h); Self is the record, const or not.
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);

  // The readers' values, with the defaults of absent keys.
  ASInt32 OriginOrDefault() const;  // kAlignBL
  bool InteractiveOrDefault() const { return interactive.value_or(true); }
  bool ReloadOrDefault() const { return reload.value_or(false); }
  // The colour text; null when absent (the default white).
  const char* ColourText() const { return maskColour ? maskColour->c_str() : nullptr; }
  // A colour other than the default: set, not empty and not a "Default" one.
  bool HasOwnColour() const;
};
