// The parameters of the fix page sizes command as a record: the only code
// that names their cabinet keys. Every member is empty when its key is
// absent (see core/cabinet/ZvCabParams.h), so each reader keeps the default it has always
// had and ToCab writes back exactly what FromCab read.
#pragma once

#include <optional>
#include <string>

#include "core/cabinet/ZvCabParams.h"

// The keys, for the dialog elements bound to them.
inline constexpr char kFixPageSizesNewDocKey[] = "NewDoc";
inline constexpr char kFixPageSizesWhatSizeKey[] = "WhatSize";
inline constexpr char kFixPageSizesActionKey[] = "Action";
inline constexpr char kFixPageSizesScaleKey[] = "Scale";
inline constexpr char kFixPageSizesRotateKey[] = "Rotate";
inline constexpr char kFixPageSizesNormaliseKey[] = "Normalise";
inline constexpr char kFixPageSizesBleedKey[] = "Bleed";
inline constexpr char kFixPageSizesScaleFactorKey[] = "ScaleFactor";
inline constexpr char kFixPageSizesCloseMinusKey[] = "CloseMinus";
inline constexpr char kFixPageSizesClosePlusKey[] = "ClosePlus";
inline constexpr char kFixPageSizesAdvancedUIKey[] = "AdvancedUI";
// The target size: an exported page size under this key (shell/ExportedPageSize.h).
inline constexpr char kFixPageSizesFixedSizeKey[] = "FixedSize";
// The page whose size is the target: a page number or a page text, read by
// the page range readers.
inline constexpr char kFixPageSizesSizeAsPageKey[] = "SizeAsPage";

struct SFixPageSizesParams {
  std::optional<bool> newDoc;                  // "NewDoc": into a new document
  std::optional<ASAtom> whatSize;              // "WhatSize": Custom, SameAsPage, ScaleFactor
  std::optional<ASAtom> action;                // "Action": AllSame, Enlarge, Reduce, Scale, Verify, IfClose
  std::optional<ASAtom> scale;                 // "Scale": None, Uniform, Separate
  std::optional<ASAtom> rotate;                // "Rotate": None, CW, CCW
  std::optional<bool> normalise;               // "Normalise"
  std::optional<bool> bleed;                   // "Bleed": keep the bleed around the new size
  std::optional<double> scaleFactor;           // "ScaleFactor": 1 is 100%
  std::optional<double> closeMinus;            // "CloseMinus": points smaller that still count as close
  std::optional<double> closePlus;             // "ClosePlus": points larger
  std::optional<double> tolerance;             // "Tolerance": points a verified size may differ
  std::optional<bool> advancedUI;              // "AdvancedUI": the advanced form of the dialog
  std::optional<std::string> requiredVersion;  // "Requires": the version label the parameters need

  // The record of the cabinet's keys (a null cabinet gives an empty record).
  static SFixPageSizesParams FromCab(SZvCab* cab);
  // Writes the members into the cabinet; its other keys stay as they are.
  void ToCab(SZvCab* cab) const;
  bool operator==(const SFixPageSizesParams&) const = default;
  // Every member with its key (core/cabinet/ZvCabParams.h); Self is the record, const or not.
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);
};
