// The parameters of the stick-on art command as a record: the only code
// that names their cabinet keys. The same keys place a data merge field's
// page of another file. Every member is empty when its key is absent (see
// core/cabinet/ZvCabParams.h), so each reader keeps the default it has always had and
// ToCab writes back exactly what FromCab read.
#pragma once

#include <optional>
#include <string>

#include "core/cabinet/ZvCabParams.h"

// The keys, for the dialog elements and the readers bound to them.
inline constexpr char kStickOnArtPathKey[] = "Path";
inline constexpr char kStickOnArtDIPathKey[] = "DIPath";
inline constexpr char kStickOnArtRangeKey[] = "Range";
// The art file's pages: page numbers or page texts, read by the page range readers.
inline constexpr char kStickOnArtFromPageKey[] = "FromPage";
inline constexpr char kStickOnArtToPageKey[] = "ToPage";
inline constexpr char kStickOnArtAlignKey[] = "Align";
inline constexpr char kStickOnArtXOffKey[] = "XOff";
inline constexpr char kStickOnArtYOffKey[] = "YOff";
inline constexpr char kStickOnArtScaleModeKey[] = "ScaleMode";
inline constexpr char kStickOnArtScaleByKey[] = "ScaleBy";
inline constexpr char kStickOnArtScaleToWidthKey[] = "ScaleToWidth";
inline constexpr char kStickOnArtScaleToHeightKey[] = "ScaleToHeight";
inline constexpr char kStickOnArtPreserveAspectRatioKey[] = "PreserveAspectRatio";
inline constexpr char kStickOnArtRotateKey[] = "Rotate";
inline constexpr char kStickOnArtRotateDegreesKey[] = "RotateDegrees";
inline constexpr char kStickOnArtNewDocKey[] = "NewDoc";

struct SStickOnArtParams {
  std::optional<std::string> path;             // "Path": the art file (UTF-8)
  std::optional<std::string> diPath;           // "DIPath": the art file, device-independent
  std::optional<ASAtom> range;                 // "Range": AllDoc, SubDoc (FromPage .. ToPage)
  std::optional<ASInt32> fromPage;             // "FromPage" when a page number (a page text stays in the cabinet)
  std::optional<ASInt32> toPage;               // "ToPage" likewise
  std::optional<ASAtom> align;                 // "Align": TL, T, TR, L, C, R, BL, B, BR
  std::optional<double> xOff, yOff;            // "XOff", "YOff": points from the aligned corner
  std::optional<ASAtom> scaleMode;             // "ScaleMode": Fixed, ToSize
  std::optional<double> scaleBy;               // "ScaleBy": 1 is 100%
  std::optional<double> scaleToWidth;          // "ScaleToWidth": points
  std::optional<double> scaleToHeight;         // "ScaleToHeight": points
  std::optional<bool> preserveAspectRatio;     // "PreserveAspectRatio"
  std::optional<ASAtom> rotate;                // "Rotate": R0, R90, R180, R270, Other
  std::optional<double> rotateDegrees;         // "RotateDegrees": the turn for Other
  std::optional<bool> sendToBack;              // "SendToBack": under the page's content
  std::optional<bool> newDoc;                  // "NewDoc"
  std::optional<std::string> requiredVersion;  // "Requires": the version label the parameters need

  // The record of the cabinet's keys (a null cabinet gives an empty record).
  static SStickOnArtParams FromCab(SZvCab* cab);
  // Writes the members into the cabinet; its other keys stay as they are.
  void ToCab(SZvCab* cab) const;
  bool operator==(const SStickOnArtParams&) const = default;
  // Every member with its key (core/cabinet/ZvCabParams.h); Self is the record, const or not.
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);
};
