// The parameters of the page tools command (delete, rotate, duplicate and
// move pages) as a record: the only code that names their cabinet keys.
// Every member is empty when its key is absent (see core/cabinet/ZvCabParams.h), so each
// reader keeps the default it has always had and ToCab writes back exactly
// what FromCab read.
#pragma once

#include <optional>
#include <string>

#include "core/cabinet/ZvCabParams.h"

// The keys, for the dialog elements bound to them.
inline constexpr char kPageToolsActionKey[] = "Action";
inline constexpr char kPageToolsCopiesKey[] = "Copies";
inline constexpr char kPageToolsCollateKey[] = "Collate";
inline constexpr char kPageToolsMoveWhereKey[] = "MoveWhere";
// The page to move after: a page number or a page text, read by the page range readers.
inline constexpr char kPageToolsMoveAfterPageKey[] = "MoveAfterPage";
inline constexpr char kPageToolsRotateKey[] = "Rotate";
inline constexpr char kPageToolsRotateDegreesKey[] = "RotateDegrees";
inline constexpr char kPageToolsOrientationKey[] = "Orientation";
inline constexpr char kPageToolsKeepPageSizeKey[] = "KeepPageSize";
inline constexpr char kPageToolsCropToOriginalCropBoxKey[] = "CropToOriginalCropBox";

struct SPageToolsParams {
  std::optional<ASAtom> action;                // "Action": None, DeletePages, RotatePages, DuplicatePages, MovePages
  std::optional<ASInt32> copies;               // "Copies": of each page, the original counted
  std::optional<bool> collate;                 // "Collate": the range repeated whole (else each page in turn)
  std::optional<ASAtom> moveWhere;             // "MoveWhere": AtStart, AtEnd, AfterNum
  std::optional<ASAtom> rotate;                // "Rotate": R0, R90, R180, R270, Other
  std::optional<double> rotateDegrees;         // "RotateDegrees": the turn for Other
  std::optional<ASAtom> orientation;           // "Orientation": All, Wide, Tall
  std::optional<bool> keepPageSize;            // "KeepPageSize": a free turn keeps the page's size
  std::optional<bool> cropToOriginalCropBox;   // "CropToOriginalCropBox"
  std::optional<std::string> requiredVersion;  // "Requires": the version label the parameters need

  // The record of the cabinet's keys (a null cabinet gives an empty record).
  static SPageToolsParams FromCab(SZvCab* cab);
  // Writes the members into the cabinet; its other keys stay as they are.
  void ToCab(SZvCab* cab) const;
  bool operator==(const SPageToolsParams&) const = default;
  // Every member with its key (core/cabinet/ZvCabParams.h); Self is the record, const or not.
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);
};
