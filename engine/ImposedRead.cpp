// The read-back walk over a sheet's content: matrix tracking, the placed
// page and crop-mark blocks at the top level, and what the flags ask to do
// with them.
#include "engine/ImposedRead.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "pdf/ContentTokens.h"
#include "pdf/CosCopy.h"
#include "pdf/Matrices.h"
#include "pdf/PageBoxes.h"
#include "pdf/PdfAtoms.h"
#include "pdf/StreamEdit.h"

namespace {

// Walks a sheet's content statement by statement with one shared state record, and records where
// placed pages sit, drops chosen blocks or writes one block's content to a file.
// ScanContentsForImposedPages fills the state and hands the statements to Visit, which tracks
// matrix and nesting before deciding a statement's fate. Small text scanners pull tag, ID, stamp
// and box out of a block's opening statement. ReadBack runs the scan on a copy of the page's
// dictionary and sorts the recorded entries into a list, which StripCropMarksAndReturnImposedRects
// turns into plain rectangles.
struct Scan {
  ASInt32 depth = 0;
  int level = 0;
  ASFixedMatrix stack[32];
  ASInt32 count = 0;
  CosObj info{};
  ASInt32 flags = 0;
  ASAtom id = ASAtomNull;
  std::string text;
  bool hasText = false;
  ASFile out = nullptr;
  bool missing = false;
  bool keep = true;
  bool copy = false;
  bool found = false;
};

// The properties of a marked section's opening statement, read by a small
// scanner (a statement is read for every marked section of every sheet).
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
// A character of a name: neither white space nor a delimiter.
bool IsNameChar(char c) { return !IsSpace(c) && std::string_view("/<>[]()").find(c) == std::string_view::npos; }

// Answers the text's size when nothing but white space is left, so callers test the result before
// indexing with it.
std::size_t SkipSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at;
}

// The name (without its slash) at `at`; empty when none starts there.
std::string_view NameAt(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != '/') return {};
  std::size_t end = at + 1;
  while (end < text.size() && IsNameChar(text[end])) ++end;
  return text.substr(at + 1, end - at - 1);
}

// The first occurrence of key that is followed (after white space) by a
// name: that name. Empty when none.
std::string NameProperty(std::string_view statement, std::string_view key) {
  // Going on to later occurrences passes over longer keys that begin alike: in "/IDs /S3 /ID /S12"
  // the first hit is followed by "s", not a slash, so the search continues and yields "S12".
  for (std::size_t at = statement.find(key); at != std::string_view::npos; at = statement.find(key, at + 1)) {
    const std::string_view name = NameAt(statement, SkipSpace(statement, at + key.size()));
    if (!name.empty()) return std::string(name);
  }
  return "";
}

// The first occurrence of key that is followed (after white space) by open,
// between min and max characters other than close, and close: those
// characters. Empty when none.
std::string DelimitedProperty(std::string_view statement, std::string_view key, char open, char close, std::size_t min,
                              std::size_t max) {
  for (std::size_t at = statement.find(key); at != std::string_view::npos; at = statement.find(key, at + 1)) {
    const std::size_t start = SkipSpace(statement, at + key.size());
    if (start >= statement.size() || statement[start] != open) continue;
    const std::size_t end = statement.find(close, start + 1);
    if (end == std::string_view::npos) continue;
    const std::size_t length = end - start - 1;
    // The limits count the characters between the delimiters: with min 2, "/Class (A)" is passed
    // over and "/Class (AB)" gives "AB".
    if (length >= min && length <= max) return std::string(statement.substr(start + 1, length));
  }
  return "";
}

// The statement's tag: its first name, after white space and comment lines.
std::string Tag(std::string_view statement) {
  std::size_t at = SkipSpace(statement, 0);
  while (at < statement.size() && statement[at] == '%') {
    const std::size_t line = statement.find_first_of("\n\r", at);
    if (line == std::string_view::npos) return "";  // a comment without its line's end
    at = SkipSpace(statement, line + 1);
  }
  return std::string(NameAt(statement, at));
}

ASAtom IdOf(std::string_view statement) {
  const std::string id = NameProperty(statement, "/ID");
  return id.empty() ? ASAtomNull : ASAtomFromString(id.c_str());
}

// A stamp longer than 29 characters reads as empty, like a missing one, and Record then skips its
// time comparison.
std::string StampOf(std::string_view statement) { return DelimitedProperty(statement, "/TS", '(', ')', 0, 29); }

// Without a wanted text the ID alone decides; with one, the stamp must equal it in full, unlike
// the prefix comparison in Record.
bool TextMatches(const Scan& s, const std::string& stamp) { return !s.hasText || s.text == stamp; }

// Stores a block's drawing position and sheet rectangle in the info entry of its ID. The matrix in
// force at the opening statement maps two opposite corners of /BBox: 0 0 100 200 under "1 0 0 1 50
// 20 cm" alone becomes 50 20 150 220.
void Record(Scan& s, const std::string& statement, ASAtom id, const std::string& stamp) {
  double box[4];
  const std::string bbox = DelimitedProperty(statement, "/BBox", '[', ']', 0, std::string::npos);
  if (id == ASAtomNull || std::sscanf(bbox.c_str(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]) != 4) return;
  const CosDoc cos = CosObjGetDoc(s.info);
  CosObj entry = CosDictGet(s.info, id);
  if (CosObjGetType(entry) == CosDict) {
    const CosObj time = CosDictGet(entry, ASAtomFromString("VELM_imposetime"));
    if (!stamp.empty()) {
      ASTArraySize n = 0;
      const char* t = CosObjGetType(time) == CosString ? CosStringValue(time, &n) : "";
      // The entry's time may be longer than the stamp but must begin with it; otherwise the block
      // belongs to another placement under the same ID and is not recorded.
      if (std::string(t, n).rfind(stamp, 0) != 0) return;
    }
    // The first block of an ID wins: a repeated one neither replaces the rectangle nor uses up a
    // number.
    if (CosDictKnown(entry, atom.Order)) return;
  } else {
    // Known-only reading skips the block before missing is set, so the scan's result is not
    // negated for it.
    if ((s.flags & 0x010) != 0) return;
    entry = CosNewDict(cos, false, 4);
    CosDictPut(s.info, id, entry);
    s.missing = true;
  }
  const ASFixedMatrix& m = s.stack[s.level];
  const ASFixedPoint p1 = TransformPointByMatrix({FloatToFixed(box[0]), FloatToFixed(box[1])}, m);
  const ASFixedPoint p2 = TransformPointByMatrix({FloatToFixed(box[2]), FloatToFixed(box[3])}, m);
  CosDictPut(entry, atom.Order, CosNewInteger(cos, false, s.count));
  const CosObj array = CosNewArray(cos, false, 4);
  const ASFixed values[4] = {p1.h, p1.v, p2.h, p2.v};
  for (ASTArraySize i = 0; i < 4; ++i) CosArrayPut(array, i, CosNewFixed(cos, false, values[i]));
  CosDictPut(entry, ASAtomFromString("UseBBox"), array);
  ++s.count;
}

void TrackMatrix(Scan& s, const std::string& op, const char* buffer, ASInt32 length) {
  if (op == "q") {
    // Level 30 is the last that may push, which keeps the index within the 32 slots.
    if (s.level <= 30) {
      s.stack[s.level + 1] = s.stack[s.level];
      ++s.level;
    }
  } else if (op == "Q") {
    if (s.level > 0) --s.level;
  } else if (op == "cm") {
    double n[6];
    // The new matrix is the left factor, as PDF defines "cm": it acts on coordinates before the
    // matrix already in force. Swapped factors would misplace a block shifted after a scale.
    if (ParseStatementNumbers(buffer, buffer + length, n, 6))
      s.stack[s.level] = MatrixMultiply(MatrixFromFloat(n[0], n[1], n[2], n[3], n[4], n[5]), s.stack[s.level]);
  }
}

// One statement; answers true when it is left out of the new content.
bool Visit(Scan& s, const char* buffer, ASInt32 length, const std::string& op) {
  bool copying = s.copy;
  const bool keptBefore = s.keep;
  // Runs for dropped statements too, so the "q" and "Q" inside a removed block keep the stack in
  // step for the blocks after it.
  TrackMatrix(s, op, buffer, length);
  const bool opens = op == "BDC" || op == "BMC";
  // Taken before an "EMC" can set keep again, so the closing statement of a removed block goes
  // with its opening one.
  bool dropThis = !s.keep;
  // The delete and record tests below apply to top-level blocks. A stray "EMC" at depth 0 enters
  // neither branch, so depth cannot go negative.
  if (s.depth > 0) {
    if (opens) {
      ++s.depth;
      // Extraction looks for the wanted block directly inside a top-level one. Its opening
      // statement is not written, because copying was read before copy is set here.
      if (op == "BDC" && s.depth == 2 && (s.flags & 0x004) != 0) {
        const std::string statement(buffer, static_cast<std::size_t>(length));
        if (Tag(statement) == "VELM_imposed_2" && IdOf(statement) == s.id) s.copy = s.found = true;
      }
    } else if (op == "EMC") {
      --s.depth;
      if (s.depth == 0) s.keep = true;
      if (s.depth == 1) {
        // The block's own "EMC" stays behind with its "BDC": the extracted
        // content must open and close as many marked-content blocks.
        s.copy = false;
        copying = false;
      }
    }
  } else if (opens) {
    ++s.depth;
    const std::string statement(buffer, static_cast<std::size_t>(length));
    const std::string tag = Tag(statement);
    bool remove = false;
    if (op == "BMC") {
      // "BMC" carries a tag but no properties, so there is no ID to compare and a single crop mark
      // cannot be picked out here.
      remove = (s.flags & 0x040) != 0 && tag == "VELM_regmark";
    } else if (tag == "VELM_imposed_1") {
      const std::string stamp = StampOf(statement);
      const ASAtom id = IdOf(statement);
      // The wanted text changes its meaning with the flag: a stamp here, a group name for 0x080, a
      // class name for 0x100.
      if ((s.flags & 0x002) != 0 && id == s.id && TextMatches(s, stamp)) remove = true;
      if ((s.flags & 0x080) != 0 && s.hasText) {
        const std::string g = DelimitedProperty(statement, "/GroupID", '(', ')', 2, 99);
        if (!g.empty() && g == s.text) remove = true;
      }
      if ((s.flags & 0x100) != 0 && s.hasText) {
        const std::string c = DelimitedProperty(statement, "/Class", '(', ')', 2, 99);
        if (!c.empty() && c == s.text) remove = true;
      }
      if ((s.flags & 0x001) != 0) Record(s, statement, id, stamp);
    } else if (tag == "VELM_regmark") {
      if ((s.flags & 0x040) != 0) {
        remove = true;
      } else if ((s.flags & 0x020) != 0 && IdOf(statement) == s.id && s.id != ASAtomNull &&
                 TextMatches(s, StampOf(statement))) {
        remove = true;
      }
    }
    if (remove) {
      // Stays false until the matching "EMC" brings depth back to 0, so nested blocks are dropped
      // as well.
      s.keep = false;
      s.found = true;
      dropThis = true;
    }
  }
  if (copying && s.out != nullptr && length > 0) ASFileWrite(s.out, buffer, length);
  (void)keptBefore;
  return dropThis;
}

}  // namespace

ASInt32 ScanContentsForImposedPages(PDPage page, ASInt32 flags, CosObj info, ASAtom id, const char* text, ASFile out) {
  InitGlobalAtomTable();
  Scan s;
  for (ASFixedMatrix& m : s.stack) m = ASFixedMatrix{fixedOne, 0, 0, fixedOne, 0, 0};
  s.info = info;
  s.flags = flags;
  s.id = id;
  s.hasText = text != nullptr;
  if (text != nullptr) s.text = text;
  s.out = out;
  // Recording and extracting alone leave the page's content unchanged, so the editor is then
  // opened without writing.
  const bool writable = (flags & (0x002 | 0x020 | 0x040 | 0x080 | 0x100)) != 0;
  StreamEditInfoPtr editor(NewStreamEditInfo(!writable));
  StreamEdit(
      editor.get(), page,
      [](void* data, PDPage, char* buffer, ASInt32* length, ASInt32, char* opText) -> ASBool {
        Scan& scan = *static_cast<Scan*>(data);
        if (!Visit(scan, buffer, *length, opText != nullptr ? opText : "")) return false;
        *length = 0;
        return true;
      },
      &s);
  // The crop-mark flags 0x020 and 0x040 are not tested here: a pass that strips marks while
  // recording must still answer the number of blocks.
  if ((flags & (0x002 | 0x004 | 0x080 | 0x100)) != 0) return s.found ? 1 : 0;
  return s.missing ? -s.count : s.count;
}

namespace {

// The walk both reading functions share; fills *info and *list.
ASInt32 ReadBack(PDPage page, CosObj* info, CosObj* list, ASInt32 flags) {
  InitGlobalAtomTable();
  *list = CosNewNull();
  *info = CosNewNull();
  const CosObj pageDict = PDPageGetCosObj(page);
  const CosObj imposed = CosDictGet(pageDict, ASAtomFromString("VELM_imposed_1"));
  if (CosObjGetType(imposed) != CosDict) return 0;
  const CosDoc cos = CosObjGetDoc(pageDict);
  *info = CosNewDict(cos, false, 16);
  // The scan adds Order, UseBBox and entries for unknown IDs to this new dictionary, not to the
  // page's own.
  MergeDictCopyChildren(*info, imposed);
  const ASInt32 count = ScanContentsForImposedPages(page, flags, *info, ASAtomNull, nullptr, nullptr);
  const ASInt32 entries = DictCountElements(*info);
  // No block was recorded: a dictionary with three entries gives 1, an empty one 4. *list stays
  // null in both cases.
  if (count == 0) return entries > 0 ? 1 : 4;
  const ASInt32 found = count < 0 ? -count : count;
  *list = CosNewArray(cos, false, found);
  struct Fill {
    CosObj list;
    ASInt32 found;
    CosDoc cos;
  } fill{*list, found, cos};
  CosObjEnum(
      *info,
      [](CosObj key, CosObj value, void* data) -> ASBool {
        Fill& f = *static_cast<Fill*>(data);
        try {
          if (CosObjGetType(value) != CosDict) return true;
          const CosObj order = CosDictGet(value, atom.Order);
          if (CosObjGetType(order) != CosInteger) return true;
          const ASInt32 at = CosIntegerValue(order);
          // Order is used as an array index, so a value outside the slots is passed over.
          if (at < 0 || at >= f.found) return true;
          // The list gets its own copy because "ID" is added to it and because a caller may
          // destroy list and info separately.
          const CosObj copy = CopyObjAsDirect(value);
          CosDictPut(copy, atom.ID, CosNewName(f.cos, false, CosNameValue(key)));
          CosArrayPut(f.list, static_cast<ASTArraySize>(at), copy);
        } catch (const HostException&) {
          // A bad entry is left out; the others still count.
        }
        return true;
      },
      &fill);
  if (count < 0) return -1;
  // Reached when no unknown ID turned up: 4 when the blocks account for the whole dictionary, 2
  // when some entries have none, such as two blocks for three entries.
  return count == entries ? 4 : 2;
}

}  // namespace

ASInt32 GetImposedPagesInfo(PDPage page, CosObj* info, CosObj* list, ASBool knownOnly) {
  return ReadBack(page, info, list, knownOnly ? 0x011 : 0x001);
}

ASInt32 StripCropMarksAndReturnImposedRects(PDPage page, ASFixedRect** rects, ASInt32* count, ASBool knownOnly) {
  *rects = nullptr;
  *count = 0;
  CosObj info, list;
  // On a page without an imposition dictionary ReadBack returns 0 before scanning, so its crop
  // marks stay.
  ASInt32 result = ReadBack(page, &info, &list, knownOnly ? 0x051 : 0x041);
  if (CosObjGetType(list) == CosArray) {
    const ASInt32 n = CosArrayLength(list);
    *rects = static_cast<ASFixedRect*>(ASmalloc(sizeof(ASFixedRect) * static_cast<std::size_t>(n > 0 ? n : 1)));
    *count = n;
    for (ASInt32 i = 0; i < n; ++i) {
      const CosObj entry = CosArrayGet(list, i);
      ASFixedRect r{};
      // An unreadable entry changes the result to 6 but keeps its slot, so the indices of the
      // other rectangles still follow the drawing order.
      if (CosObjGetType(entry) != CosDict || !LoadRect(CosDictGet(entry, ASAtomFromString("UseBBox")), &r)) {
        result = 6;
      }
      (*rects)[i] = r;
    }
    DestroyDirectObject(list);
  }
  if (CosObjGetType(info) == CosDict) DestroyDirectObject(info);
  return result;
}
