// The parameters of the trim-and-shift and creep commands, and of the creep
// assistant's dialog, as records: the only code that names their cabinet
// keys. Every member is empty when its key is absent (see core/cabinet/ZvCabParams.h), so
// each reader keeps the default it has always had and ToCab writes back
// exactly what FromCab read.
#pragma once

#include <optional>
#include <string>

#include "core/cabinet/ZvCabParams.h"

// The keys, for the dialog elements bound to them.
inline constexpr char kTrimShiftNewDocKey[] = "NewDoc";
inline constexpr char kTrimShiftTrimKey[] = "Trim";
inline constexpr char kTrimShiftTrimEdgeKey[] = "TrimEdge";
inline constexpr char kTrimShiftTrimByKey[] = "TrimBy";
inline constexpr char kTrimShiftShiftKey[] = "Shift";
inline constexpr char kTrimShiftShiftDirKey[] = "ShiftDir";
inline constexpr char kTrimShiftShiftFromKey[] = "ShiftFrom";
inline constexpr char kTrimShiftShiftToKey[] = "ShiftTo";
inline constexpr char kTrimShiftCreepEveryKey[] = "CreepEvery";
inline constexpr char kTrimShiftNormaliseKey[] = "Normalise";
inline constexpr char kTrimShiftCreepKey[] = "Creep";
inline constexpr char kTrimShiftKeepBleedMarginKey[] = "KeepBleedMargin";
// The uniform trim's page size: an exported page size under this key
// (shell/ExportedPageSize.h reads and writes it).
inline constexpr char kTrimShiftFixedSizeKey[] = "FixedSize";

struct STrimShiftParams {
  std::optional<bool> newDoc;                  // "NewDoc": into a new document
  std::optional<ASAtom> trim;                  // "Trim": None, Smaller, Bigger, Uniform
  std::optional<ASAtom> trimEdge;              // "TrimEdge": Top, Bottom, Left, Right, All
  std::optional<double> trimBy;                // "TrimBy": points
  std::optional<ASAtom> shift;                 // "Shift": None, Fixed, AcroFixed, Variable, Creep
  std::optional<ASAtom> shiftDir;              // "ShiftDir": Up, Down, Left, Right
  std::optional<double> shiftFrom;             // "ShiftFrom": points
  std::optional<double> shiftTo;               // "ShiftTo": points
  std::optional<ASInt32> creepEvery;           // "CreepEvery": pages a signature; -4 the whole document
  std::optional<ASAtom> normalise;             // "Normalise": No, Full
  std::optional<ASAtom> creep;                 // "Creep": Shift, HScale
  std::optional<bool> keepBleedMargin;         // "KeepBleedMargin"
  std::optional<std::string> requiredVersion;  // "Requires": the version label the parameters need

  // The record of the cabinet's keys (a null cabinet gives an empty record).
  static STrimShiftParams FromCab(SZvCab* cab);
  // Writes the members into the cabinet; its other keys stay as they are.
  void ToCab(SZvCab* cab) const;
  bool operator==(const STrimShiftParams&) const = default;
  // Every member with its key (core/cabinet/ZvCabParams.h); Self is the record, const or not.
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);
};

// The creep assistant's keys, for its dialog's elements.
inline constexpr char kCreepAssistantUseWholeDocKey[] = "UseWholeDoc";
inline constexpr char kCreepAssistantSigSizeKey[] = "SigSize";
inline constexpr char kCreepAssistantUsePTKey[] = "UsePT";
inline constexpr char kCreepAssistantPTKey[] = "PT";
inline constexpr char kCreepAssistantWSKey[] = "WS";
inline constexpr char kCreepAssistantMIMKey[] = "MIM";
inline constexpr char kCreepAssistantClassKey[] = "CreepClass";

struct SCreepAssistantParams {
  std::optional<bool> useWholeDoc;   // "UseWholeDoc": one creep over the whole document
  std::optional<ASInt32> sigSize;    // "SigSize": pages a signature
  std::optional<bool> usePT;         // "UsePT": the paper thickness given (else the whole shift)
  std::optional<double> pt;          // "PT": paper thickness, points
  std::optional<double> ws;          // "WS": the whole shift of a signature, points
  std::optional<bool> mim;           // "MIM": the middle pages move in
  std::optional<bool> newDoc;        // "NewDoc"
  std::optional<ASAtom> creepClass;  // "CreepClass": Shift, HScale

  // The record of the cabinet's keys (a null cabinet gives an empty record).
  static SCreepAssistantParams FromCab(SZvCab* cab);
  // Writes the members into the cabinet; its other keys stay as they are.
  void ToCab(SZvCab* cab) const;
  bool operator==(const SCreepAssistantParams&) const = default;
  // Every member with its key (core/cabinet/ZvCabParams.h); Self is the record, const or not.
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);
};
