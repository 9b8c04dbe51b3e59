// The booklet command's parameters as a record, and the only code that
// names the command's own keys in its parameter cabinet ("SimpleBooklet").
// Every member is empty when its key is absent (or holds another type), so
// each reader keeps the default it gives a missing key. The crop-mark keys,
// the per-imposition overrides and the custom sheet's page-size cabinet
// belong to their own modules and stay in the cabinet.
#pragma once
#include <optional>

#include "host/api/ASTypes.h"

struct SZvCab;

// The keys; the wizard's controls export under the same names.
namespace booklet_key {
inline constexpr const char kSizing[] = "Sizing";
inline constexpr const char kPaginate[] = "Paginate";
inline constexpr const char kBacks[] = "Backs";
inline constexpr const char kAlign[] = "Align";
inline constexpr const char kFields[] = "Fields";
inline constexpr const char kSingleSided[] = "SingleSided";
inline constexpr const char kAddBlanks[] = "AddBlanks";
inline constexpr const char kPagesPerSig[] = "PagesPerSig";
inline constexpr const char kNewDoc[] = "NewDoc";
inline constexpr const char kMargin[] = "Margin";
inline constexpr const char kNoScale[] = "NoScale";
inline constexpr const char kCropMarks[] = "CropMarks";
inline constexpr const char kNoQuestions[] = "NoQuestions";
inline constexpr const char kValid[] = "Valid";
inline constexpr const char kAdvanced[] = "Advanced";
// The custom sheet: a page-size cabinet and the orientation its picker stores beside it.
inline constexpr const char kPage[] = "Page";
inline constexpr const char kPageOrientation[] = "PageOrientation";
// Whether a user is there to answer: a replay puts it into every command's
// parameters, and the wizard's run cabinet carries it for its elements. Not a
// member of the record.
inline constexpr const char kInteractive[] = "Interactive";
}  // namespace booklet_key

struct SBookletParams {
  // Indices into kBookletSizeNames, kBookletPaginateNames, kBookletBacksNames
  // and kBookletAlignNames (engine/Booklet.h); kParamUnknownChoice for an
  // atom that names none.
  std::optional<ASInt32> sizing{}, paginate{}, backs{}, align{};
  std::optional<ASAtom> fields{};           // written with the defaults ("None")
  std::optional<bool> singleSided{};        // cut stacks printed on one side
  std::optional<bool> addBlanks{};          // signatures padded to their full size
  std::optional<ASInt32> pagesPerSig{};     // pages per signature
  std::optional<bool> newDoc{};             // the booklet in a new document
  std::optional<double> margin{};           // points round each half sheet
  std::optional<bool> noScale{};            // pages at full size
  std::optional<bool> cropMarks{};          // crop marks round the pages
  std::optional<bool> noQuestions{};        // the wizard's "no more questions"
  std::optional<bool> valid{};              // the wizard was finished once
  std::optional<bool> advanced{};           // the wizard shows the advanced settings
  std::optional<ASAtom> pageOrientation{};  // "Tall", "Wide" or "Best" for the custom sheet

  static SBookletParams FromCab(SZvCab* params);
  // Writes the members that are set; an empty one removes its key when it
  // holds the member's own type (core/cabinet/ZvCabParams.h), an unknown
  // choice leaves it as stored.
  void ToCab(SZvCab* params) const;
  bool operator==(const SBookletParams&) const = default;
  // Every member with its key (core/cabinet/ZvCabParams.h); Self is the record, const or not.
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);
};
