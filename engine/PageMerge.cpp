// The page-merge record's life cycle: preparing a new sheet or an existing
// page, collecting content in a window of one reused temporary file, and
// finishing: the window becomes the page's content stream, the merged
// resources and the imposition dictionary go into the page dictionary.
#include "engine/PageMerge.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>

#include <zlib.h>

#include "core/glue/Holders.h"
#include "core/glue/HostGlue.h"
#include "core/mfutil/MFUtil.h"
#include "core/mfutil/MfFiles.h"
#include "engine/ResourceMerge.h"
#include "pdf/ContentTokens.h"
#include "pdf/ContentWorkarounds.h"
#include "pdf/colour/PageMergeSeam.h"
#include "pdf/CosCopy.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/PageContents.h"
#include "pdf/PdfAtoms.h"
#include "pdf/ResourceAccess.h"
#include "pdf/StatementReader.h"
#include "pdf/StreamEdit.h"
#include "pdf/UtilText.h"
#include "pdf/docutil/DocUtilities.h"

namespace {

void Tick(SPageMergeInfo* info) {
  if (info->progress == nullptr || info->progress->setCurrValue == nullptr) return;
  const ASInt32 now = info->progress->getCurrValue != nullptr ? info->progress->getCurrValue(info->progressData) : 0;
  info->progress->setCurrValue(now + 1, info->progressData);
}

// Starts a new content window, in memory: it moves into the temporary
// stream's file only when its text grows large (PageMergeFlush), so a window
// that stays small costs no call on the file.
void StartWindow(SPageMergeInfo* info) {
  info->pending.clear();  // what a failed sheet left unwritten belongs to no window
  info->windowInFile = false;
}

void SetMerging(SPageMergeInfo* info, PDDoc doc) {
  info->placed.clear();
  info->merger = NewMergeResourceInfo(doc, &info->opiAnswers);
  info->targetDoc = doc;
  info->compress = false;
}

bool IsUnitOrZero(double x) { return x == 0.0 || std::fabs(std::fabs(x) - 1.0) <= 0.0001; }

// The object numbers of the page's content streams in order; empty when the
// contents are not all indirect streams (then nothing is remembered).
std::vector<ASInt64> ContentStreamKey(PDPage page) {
  std::vector<ASInt64> key;
  const CosObj contents = CosDictGet(PDPageGetCosObj(page), atom.Contents);
  auto add = [&key](CosObj stream) {
    if (CosObjGetType(stream) != CosStream || !CosObjIsIndirect(stream)) return false;
    key.push_back(static_cast<ASInt64>(CosObjGetID(stream)) << 16 | CosObjGetGeneration(stream));
    return true;
  };
  if (CosObjGetType(contents) == CosStream) {
    add(contents);
  } else if (CosObjGetType(contents) == CosArray) {
    const ASInt32 n = CosArrayLength(contents);
    for (ASInt32 i = 0; i < n; ++i)
      if (!add(CosArrayGet(contents, i))) return {};
  }
  return key;
}

// One statement of the walk that finds where content leaves the graphics
// state: its text (operands, with the white space and comments before them)
// and its operator.
void StepEndState(SContentEndState& w, std::string_view statement, std::string_view op) {
  if (op == "q") {
    if (w.level <= 30) {
      w.stack[w.level + 1] = w.stack[w.level];
      ++w.level;
    }
    if (w.level >= 30) w.unbalanced = true;  // a level deeper, the limit would be met
  } else if (op == "Q") {
    if (w.level > 0) {
      --w.level;
    } else {
      w.unbalanced = true;
      ++w.extraRestores;
    }
  } else if (op == "cm") {
    // The statement text holds what came before the operands (white space,
    // comments such as the "% Fix-up matrix" line this record writes).
    double n[6] = {0, 0, 0, 0, 0, 0};
    if (ParseStatementNumbers(statement.data(), statement.data() + statement.size(), n, 6)) {
      const SZvDoubleMatrix m = DoubleMatrixFromFloat(n[0], n[1], n[2], n[3], n[4], n[5]);
      w.stack[w.level] = DoubleMatrixMultiply(m, w.stack[w.level]);
    }
  } else if (op.empty() || op == "BMC" || op == "BDC" || op == "EMC" || op == "MP" || op == "DP" || op == "Do" ||
             op == "EI") {
  } else if (w.level == 0) {
    w.drewAtTop = true;
  }
}

SContentEndState CleanState() {
  SContentEndState w;
  w.stack[0] = MakeIdentityDoubleMatrix();
  return w;
}

ASInt32 DepthOf(const SContentEndState& w) { return (w.level == 0 && !w.drewAtTop) ? 0 : w.level + 1; }

// Walks the loaded statements on from w, as the stream editor reads them
// but only looking (no statement is copied out of the loaded bytes), and
// notes whether text without an operator ends them: a statement that came
// after would take it as its first operands.
void WalkLoadedStatements(SNextPDFStatement* reader, SContentEndState* w) {
  bool raw = false;
  std::string_view statement, op;
  while (NextPDFStatementView(reader, raw, &statement, &op) == 0) {
    if (raw) {
      if (op == "EI") raw = false;
    } else if (op == "ID") {
      raw = true;
    }
    StepEndState(*w, statement, op);
  }
  w->trailingText = std::any_of(statement.begin(), statement.end(),
                                [](char c) { return charClass[static_cast<unsigned char>(c)] != kCharWhiteSpace; });
}

SContentEndState WalkPageContents(PDPage page) {
  SContentEndState walk = CleanState();
  ContentsStreamerPtr streamer(NewContentsStreamer());
  NextPDFStatementPtr reader(CreateNextPDFStatementInfo());
  // The reader owns the stream once it is open and closes it, before the streamer goes.
  OpenStmForNextPDFStatement(reader.get(), PDPageGetCosResources(page),
                             ContentsStreamerMakeStm(streamer.get(), CosDictGet(PDPageGetCosObj(page), atom.Contents)));
  const ScopeGuard close([&reader] { CloseNextPDFStatementInfo(reader.get()); });
  WalkLoadedStatements(reader.get(), &walk);
  return walk;
}

// Walks content text in memory on from w.
void WalkContentText(const std::string& text, SContentEndState* w) {
  NextPDFStatementPtr reader(CreateNextPDFStatementInfo());
  OpenBytesForNextPDFStatement(reader.get(), text.data(), text.size());
  WalkLoadedStatements(reader.get(), w);
}

// The end states of page contents read or worked out before, by the serial
// of their document and the object numbers of their streams in order. They
// outlive the page-merge records: commands run one after another (three
// texts stuck on in turn) find each page as the one before left it, and a
// data merge reads its master's shared contents once. A key always names the
// same bytes: content streams are never rewritten in place (an edit makes a
// new stream), a destroyed object's number is not given out again, and no
// two documents of a run share a serial. Each keeps the matrices up to its
// level only.
struct SStoredEndState {
  std::vector<SZvDoubleMatrix> stack;
  bool drewAtTop = false;
  bool unbalanced = false;
  bool trailingText = false;
  ASInt64 extraRestores = 0;
};
constexpr std::size_t kStoredEndStates = 16384;

std::map<std::vector<ASInt64>, SStoredEndState>& StoredEndStates() {
  static std::map<std::vector<ASInt64>, SStoredEndState> states;
  return states;
}

// The key of the page's contents; empty when they are not all indirect
// streams (then nothing is remembered).
std::vector<ASInt64> EndStateKey(PDPage page) {
  std::vector<ASInt64> key = ContentStreamKey(page);
  if (!key.empty()) key.insert(key.begin(), static_cast<ASInt64>(PDPageGetCosObj(page).doc));
  return key;
}

void StoreEndState(std::vector<ASInt64> key, const SContentEndState& w) {
  if (key.empty()) return;
  auto& states = StoredEndStates();
  // Most contents are met once or twice (a page with what was merged onto it
  // so far): the memory stays bounded, and a shared master is read again
  // after a clearing.
  if (states.size() >= kStoredEndStates) states.clear();
  SStoredEndState& stored = states[std::move(key)];
  stored.stack.assign(w.stack, w.stack + std::min(w.level, 31) + 1);
  stored.drewAtTop = w.drewAtTop;
  stored.unbalanced = w.unbalanced;
  stored.trailingText = w.trailingText;
  stored.extraRestores = w.extraRestores;
}

bool FindEndState(const std::vector<ASInt64>& key, SContentEndState* w) {
  if (key.empty()) return false;
  const auto& states = StoredEndStates();
  const auto known = states.find(key);
  if (known == states.end()) return false;
  *w = CleanState();
  std::copy(known->second.stack.begin(), known->second.stack.end(), w->stack);
  w->level = static_cast<int>(known->second.stack.size()) - 1;
  w->drewAtTop = known->second.drewAtTop;
  w->unbalanced = known->second.unbalanced;
  w->trailingText = known->second.trailingText;
  w->extraRestores = known->second.extraRestores;
  return true;
}

// Where the page's contents leave the graphics state, read once per set of
// content streams (FinishMergeToExistingPage adds what a page's new contents
// come to without reading them again).
SContentEndState PageEndState(SPageMergeInfo* info, PDPage page) {
  if (info->saveStreamDoc != info->targetDoc) {
    info->saveStream = CosNewNull();
    info->saveStreamDoc = info->targetDoc;
  }
  std::vector<ASInt64> key = EndStateKey(page);
  SContentEndState walk;
  if (FindEndState(key, &walk)) return walk;
  walk = WalkPageContents(page);
  StoreEndState(std::move(key), walk);
  return walk;
}

// Destroys an indirect dictionary and the direct objects within it.
void DestroyIndirectDict(CosObj dict) {
  for (const CosObj& value : DictValues(dict)) DestroyDirectObject(value);
  CosObjDestroy(dict);
}

// The "q"s that close contents ending in end in a save of their own: one,
// and one for each of their "Q"s with nothing to restore, which restores
// that instead of the state of what is drawn after them.
std::string SavesFor(const SContentEndState& end) {
  std::string saves;
  for (ASInt64 i = 0; i <= end.extraRestores; ++i) saves += "q\n";
  return saves;
}

// The "Q"s after contents ending in end and put behind SavesFor(end).
std::string RestoresFor(const SContentEndState& end) {
  std::string restores;
  for (int i = 0; i <= end.level; ++i) restores += "\nQ";
  return restores + "\n";
}

// Puts "q" in front of the page's contents (more for contents with Qs that
// have nothing to restore): the record's one stream of a single "q" for its
// document (a data merge balances thousands of copies of a master).
void PrefixSave(SPageMergeInfo* info, PDPage page, const SContentEndState& end) {
  if (end.extraRestores > 0) {
    PrefixPageContents(page, SavesFor(end));
    return;
  }
  const CosObj pageDict = PDPageGetCosObj(page);
  if (info->saveStreamDoc != info->targetDoc || info->saveStream.doc != pageDict.doc ||
      CosObjGetType(info->saveStream) != CosStream) {
    PrefixPageContents(page, "q\n");
    const CosObj contents = CosDictGet(pageDict, atom.Contents);
    const CosObj first = CosObjGetType(contents) == CosArray ? CosArrayGet(contents, 0) : contents;
    const bool own = CosObjGetType(first) == CosStream && CosObjIsIndirect(first);
    info->saveStream = own && info->saveStreamDoc == info->targetDoc ? first : CosNewNull();
    return;
  }
  PrefixPageContentsWithStream(page, info->saveStream);
}

// Writes the lines that bring an existing page's content back to the default
// graphics state before new content follows it.
void BalanceExistingPage(SPageMergeInfo* info, PDPage page) {
  const SContentEndState end = PageEndState(info, page);
  const ASInt32 depth = DepthOf(end);
  const SZvDoubleMatrix m = end.stack[end.level];
  info->windowFromBalanced = false;
  // Behind a new q in front, the old contents stand one level deeper, with
  // the same matrices, when none of their Qs went below where they began:
  // the window's text then continues from there.
  const auto startBehindSave = [info, &end] {
    if (end.unbalanced || end.level >= 30) return;
    info->windowFromBalanced = true;
    info->windowStart = CleanState();
    for (int i = 0; i <= end.level; ++i) info->windowStart.stack[i + 1] = end.stack[i];
    info->windowStart.level = end.level + 1;
  };
  if (end.extraRestores > 0) {
    // Qs with nothing to restore would restore the state of the marks
    // written after the page: each restores a q of its own in front instead.
    PrefixSave(info, page, end);
    PageMergeWrite(info, RestoresFor(end));
    return;
  }
  if (depth != 0) {
    startBehindSave();
    PrefixSave(info, page, end);
    for (ASInt32 i = 0; i < depth; ++i) PageMergeWrite(info, "\nQ");
    PageMergeWrite(info, "\n");
    return;
  }
  // Without a q in front the window's text continues where the old contents
  // end, unless text without an operator ends them.
  if (!end.trailingText) {
    info->windowFromBalanced = true;
    info->windowStart = end;
  }
  if (IsIdentityDoubleMatrix(m)) return;
  if (IsUnitOrZero(m.a) && IsUnitOrZero(m.b) && IsUnitOrZero(m.c) && IsUnitOrZero(m.d)) {
    const SZvDoubleMatrix inv = DoubleMatrixInvert(m);
    PageMergeWrite(info, PageMergeFormat("\n%% Fix-up matrix\n%.4f %.4f %.4f %.4f %.2f %.2f cm\n", inv.a + 0.0,
                                         inv.b + 0.0, inv.c + 0.0, inv.d + 0.0, inv.h + 0.0, inv.v + 0.0));
    return;
  }
  info->windowFromBalanced = false;
  startBehindSave();
  PrefixSave(info, page, end);
  PageMergeWrite(info, "\nQ\n");
}

// A common /Group goes on the sheet when every placed page with content had
// the same one; form XObjects with the same colour space then drop theirs.
void ApplyCommonGroup(SPageMergeInfo* info, CosObj pageDict) {
  if (!info->groupSeen || info->pageWithoutGroup || !info->groupsAgree) return;
  CosDictPut(pageDict, atom.Group, info->firstGroup);
  const CosObj cs = CosDictGet(info->firstGroup, atom.CS);
  const CosObj xobjects = ResourceCategory(OwnResources(pageDict), atom.XObject);
  if (CosObjGetType(xobjects) != CosDict) return;
  std::vector<CosObj> forms;
  CosObjEnum(
      xobjects,
      [](CosObj, CosObj value, void* data) -> ASBool {
        static_cast<std::vector<CosObj>*>(data)->push_back(value);
        return true;
      },
      &forms);
  for (CosObj form : forms) {
    if (CosObjGetType(form) != CosStream) continue;
    const CosObj dict = CosStreamDict(form);
    const CosObj subtype = CosDictGet(dict, atom.Subtype);
    if (CosObjGetType(subtype) != CosName || CosNameValue(subtype) != atom.Form) continue;
    const CosObj group = CosDictGet(dict, atom.Group);
    if (CosObjGetType(group) != CosDict || !CosDictKnown(group, atom.CS)) continue;
    if (CosObjContentsEqual(CosDictGet(group, atom.CS), cs)) CosDictRemove(dict, atom.Group);
  }
}

// Tells the host which page now holds the pages placed on it.
void NotePlacedPages(SPageMergeInfo* info, CosObj holder) {
  for (const CosObj& page : info->placed) PDDocSetPageSuccessor(info->targetDoc, page, holder, false);
  info->placed.clear();
}

void FinishCommon(SPageMergeInfo* info) {
  info->placed.clear();
  info->sheetStreams.clear();
  Tick(info);
  DestroyMergeResourceInfo(info->merger);
  info->merger = nullptr;
  Tick(info);
  info->targetPage = nullptr;
  info->state = kPageMergeIdle;
}

}  // namespace

ASErrorCode PageMergeErrorOutOfOrder() {
  static ASErrorCode code = 0;
  return ASRegisterErrorStringOnce(&code, "Internal error - page merge routines called out of order");
}
ASErrorCode PageMergeErrorNegativePage() {
  static ASErrorCode code = 0;
  return ASRegisterErrorStringOnce(&code, "Internal error - attempt to merge page with negative page number");
}
ASErrorCode PageMergeErrorBeyondLast() {
  static ASErrorCode code = 0;
  return ASRegisterErrorStringOnce(&code, "Internal error - attempt to merge a page beyond the last");
}

namespace {

// Formats what content text needs (text, "%s", "%.Nf" and "%f", "%%"), the
// numbers as printf writes them in the "C" locale: vsnprintf would follow
// LC_NUMERIC, which the program takes from the user's environment (a German
// one wrote "12,00 Tf" into content streams), and is slow with numbers.
// False for anything else, with nothing promised of *out.
bool FormatContentText(std::string* out, const char* format, va_list args) {
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out->push_back(*p);
      continue;
    }
    ++p;
    if (*p == '%') {
      out->push_back('%');
    } else if (*p == 's') {
      const char* text = va_arg(args, const char*);
      out->append(text != nullptr ? text : "(null)");
    } else {
      int precision = 6;
      if (*p == '.') {
        precision = 0;
        for (++p; *p >= '0' && *p <= '9' && precision <= kUtilMostFixedPrecision; ++p)
          precision = precision * 10 + (*p - '0');
      }
      if (*p != 'f' || precision > kUtilMostFixedPrecision) return false;
      const double value = va_arg(args, double);
      if (!std::isfinite(value)) return false;
      out->append(UtilFormatFixed(value, precision));
    }
  }
  return true;
}

}  // namespace

std::string PageMergeFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  std::string text;
  const bool done = FormatContentText(&text, format, copy);
  va_end(copy);
  if (!done) {
    // Other conversions through printf: once into a buffer on the stack when
    // it fits, otherwise again at the measured length.
    text.clear();
    char small[256];
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof small) {
      text.assign(small, static_cast<std::size_t>(n));
    } else if (n > 0) {
      text.assign(static_cast<std::size_t>(n), '\0');
      std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
  }
  va_end(args);
  return text;
}

void PageMergeCheckState(SPageMergeInfo* info, ASInt32 state) {
  if (info == nullptr || info->state != state) ASRaise(PageMergeErrorOutOfOrder());
}

namespace {
constexpr std::size_t kPendingLimit = 1 << 16;
}  // namespace

void PageMergeWrite(SPageMergeInfo* info, const std::string& text) {
  PageMergeWriteBytes(info, text.data(), text.size());
}

void PageMergeWriteBytes(SPageMergeInfo* info, const char* bytes, std::size_t length) {
  if (length == 0) return;
  info->pending.append(bytes, length);
  if (info->pending.size() >= kPendingLimit) PageMergeFlush(info);
}

void PageMergeFlush(SPageMergeInfo* info) {
  if (info->pending.empty()) return;
  // Cleared however the write ends: a failed write must not leave the text
  // to be written again later. The buffer is kept for the next text.
  const ScopeGuard clear([info] {
    info->pending.clear();
    if (info->pending.capacity() > 4 * kPendingLimit) std::string().swap(info->pending);
  });
  if (!info->windowInFile) {
    // The window starts in the file at its end (a fresh file once it has
    // grown beyond 1 GiB).
    info->outFile = TempStreamReset2(info->tempStream);
    StartTempStream(info->tempStream);
    info->outFile = TempStreamGetASFile(info->tempStream);
    info->windowInFile = true;
  }
  ASFileWriteWithException(info->outFile, info->pending.data(), static_cast<ASTArraySize>(info->pending.size()));
}

ASInt64 PageMergeEndWindow(SPageMergeInfo* info) {
  if (!info->windowInFile) return static_cast<ASInt64>(info->pending.size());
  // Part of the window is in the file already: the rest joins it there.
  PageMergeFlush(info);
  EndTempStream(info->tempStream);
  return TempStreamLength(info->tempStream);
}

// Texts up to this size are compressed here, with zlib's tables sized to them.
constexpr std::size_t kSmallWindow = 8 * 1024;

// One compressor per window size from 512 bytes (2^9) to kSmallWindow, made
// when first needed and reset for every text: zlib's default tables (a 32 KB
// window, 64 KB of hash heads, cleared for every stream) and allocating them
// cost far more than compressing the few hundred bytes a text on a page takes.
struct SPageMergeDeflaters {
  static constexpr int kFirstBits = 9, kLastBits = 13;
  z_stream streams[kLastBits - kFirstBits + 1]{};
  bool ready[kLastBits - kFirstBits + 1]{};
  std::string out;  // the compressed text, kept for the next
  ~SPageMergeDeflaters() {
    for (int i = 0; i <= kLastBits - kFirstBits; ++i)
      if (ready[i]) deflateEnd(&streams[i]);
  }
};

namespace {

// The zlib stream of a small text (in the compressors' buffer, valid until
// the next call), or empty when zlib fails.
std::string_view DeflateSmall(SPageMergeInfo* info, const std::string& text) {
  int bits = SPageMergeDeflaters::kFirstBits;
  while (bits < SPageMergeDeflaters::kLastBits && (std::size_t{1} << bits) < text.size()) ++bits;
  if (info->deflaters == nullptr) info->deflaters = new SPageMergeDeflaters;
  const int slot = bits - SPageMergeDeflaters::kFirstBits;
  z_stream& z = info->deflaters->streams[slot];
  bool& ready = info->deflaters->ready[slot];
  if (!ready) {
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, bits, std::max(1, bits - 8), Z_DEFAULT_STRATEGY) != Z_OK) return {};
    ready = true;
  } else if (deflateReset(&z) != Z_OK) {
    return {};
  }
  std::string& out = info->deflaters->out;
  out.resize(deflateBound(&z, static_cast<uLong>(text.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) return {};
  return std::string_view(out.data(), z.total_out);
}

}  // namespace

CosObj PageMergeStreamFromWindow(SPageMergeInfo* info) {
  const CosObj attributes = info->compress ? CopyObjAsDirect(info->streamAttributes) : CosNewNull();
  const CosDoc cos = PDDocGetCosDoc(info->targetDoc);
  if (!info->windowInFile) {
    // The whole window is in memory (PageMergeEndWindow): no round trip
    // through the file. The gathered text's buffer is kept for the next window.
    const ScopeGuard clear([info] { info->pending.clear(); });
    const std::string& text = info->pending;
    if (text.size() > 0x7FFFFFFF) RaiseMFUtilException(genExceptionCantWrite);
    std::string_view data = text;
    bool encoded = false;
    if (info->compress && !text.empty() && text.size() <= kSmallWindow) {
      const std::string_view packed = DeflateSmall(info, text);
      encoded = !packed.empty();
      if (encoded) data = packed;
    }
    ASStm memory = ASMemStmRdOpen(data.data(), data.size());
    const ASStmPtr closer(memory);
    return CosNewStream(cos, true, memory, kCosStreamCurrentPos, encoded, attributes, CosNewNull(),
                        static_cast<ASInt32>(data.size()));
  }
  SGenFileInfo* stream = info->tempStream;
  ASFile file = TempStreamGetASFile(stream);
  const ASInt64 length = TempStreamLength(stream);
  if (length > 0x7FFFFFFF) RaiseMFUtilException(genExceptionCantWrite);
  ASFileSetPos(file, TempStreamStartPos(stream));
  ASStm section = ASFileStmRdOpen(file, 0);
  const ASStmPtr closer(section);
  const CosObj result = CosNewStream(cos, true, section, kCosStreamCurrentPos, false, attributes, CosNewNull(),
                                     static_cast<ASInt32>(length));
  // Later writes go on at the end of the file.
  ASFileSetPos(file, ASFileGetEOF(file));
  return result;
}

void PageMergeTakeStoredStream(SPageMergeInfo* info, CosObj stream) {
  if (PageMergeEndWindow(info) > 0) info->sheetStreams.push_back(PageMergeStreamFromWindow(info));
  StartWindow(info);
  info->sheetStreams.push_back(stream);
}

void PageMergeCloseForm(SPageMergeInfo* info) {
  if (!info->formFlag) return;
  info->pending.clear();  // the form's unwritten text goes with the form
  info->windowInFile = info->savedWindowInFile;
  // The form's temporary file is kept for the next form of this record.
  if (info->spareTempStream != nullptr) DestroyTempFile(info->spareTempStream);
  info->spareTempStream = info->tempStream;
  DestroyMergeResourceInfo(info->merger);
  info->tempStream = info->savedTempStream;
  info->outFile = info->savedOutFile;
  info->merger = info->savedMerger;
  info->savedTempStream = nullptr;
  info->savedOutFile = nullptr;
  info->savedMerger = nullptr;
  info->formFlag = false;
}

const char* PageMergeAllSepsName(SPageMergeInfo* info) {
  PageMergeCheckState(info, kPageMergeMerging);
  const CosObj space = AllSeparationColourSpace(PDDocGetCosDoc(info->targetDoc));
  return MergeSingleResource(info->merger, "ColorSpace", nullptr, space);
}

SPageMergeInfo* NewPageMergeInfo() {
  InitGlobalAtomTable();
  // Colour strings reach the sheet's all-separations colour space through here.
  SetPageMergeAllSepsNameProc(PageMergeAllSepsName);
  PageMergeErrorOutOfOrder();
  PageMergeErrorNegativePage();
  PageMergeErrorBeyondLast();
  auto info = std::make_unique<SPageMergeInfo>();
  info->tempStream = NewTempFile();
  info->outFile = TempStreamGetASFile(info->tempStream);
  info->firstGroup = CosNewNull();
  info->impositionDict = CosNewNull();
  info->streamAttributes = CosNewNull();
  return info.release();
}

void DestroyPageMergeInfo(SPageMergeInfo* info) {
  if (info == nullptr) return;
  PageMergeCloseForm(info);
  if (info->gatheredPage != nullptr) PDPageRelease(info->gatheredPage);
  DestroyMergeResourceInfo(info->merger);
  if (info->tempStream != nullptr) DestroyTempFile(info->tempStream);
  if (info->spareTempStream != nullptr) DestroyTempFile(info->spareTempStream);
  delete info->deflaters;
  delete info;
}

void PrepareForMergeToNewPage(SPageMergeInfo* info, PDDoc doc) {
  PageMergeCheckState(info, kPageMergeIdle);
  SetMerging(info, doc);
  info->state = kPageMergeMerging;
  info->targetPage = nullptr;
  StartWindow(info);
  info->sheetStreams.clear();
  info->impositionDict = CosNewDict(PDDocGetCosDoc(doc), false, 10);
  info->nextPlacement = 1;
  info->groupSeen = false;
  info->pageWithoutGroup = false;
  info->groupsAgree = true;
  info->firstGroup = CosNewNull();
  Tick(info);
}

namespace {

// The merge in hand compresses its text as its stream is made (the writer
// then copies it as it is), with one attributes dictionary for the document.
void CompressNewText(SPageMergeInfo* info, PDDoc doc) {
  if (info->streamAttributesDoc == doc && CosObjGetType(info->streamAttributes) == CosDict) {
    info->compress = true;
  } else {
    PageMergeSetZipCompression(info);
    info->streamAttributesDoc = doc;
  }
}

}  // namespace

void PrepareForMergeToExistingPage(SPageMergeInfo* info, PDDoc doc, PDPage page, ASBool underneath) {
  PageMergeCheckState(info, kPageMergeIdle);
  SetMerging(info, doc);
  info->targetPage = page;
  info->haveTargetGeometry = false;
  info->underneath = underneath;
  info->state = kPageMergeMerging;
  if (info->compressExisting) CompressNewText(info, doc);
  const CosObj pageDict = PDPageGetCosObj(page);
  if (CosDictKnown(pageDict, atom.Contents)) info->inlineContent = true;
  StartWindow(info);
  const CosObj existing = CosDictGet(pageDict, atom.VELM_imposed_1);
  info->impositionDict = CosObjGetType(existing) == CosDict ? existing : CosNewDict(PDDocGetCosDoc(doc), false, 10);
  info->nextPlacement = 0;  // read from the page's entries at its first placement
  MergeResourceStartFrom(info->merger, FindInheritedPageObject(pageDict, atom.Resources));
  if (!underneath) BalanceExistingPage(info, page);
  info->groupSeen = true;
  info->pageWithoutGroup = true;
  Tick(info);
}

void WriteStringToMergedPage(SPageMergeInfo* info, const char* text) {
  PageMergeCheckState(info, kPageMergeMerging);
  if (text != nullptr) PageMergeWrite(info, text);
}

void FinishMergeToNewPage(SPageMergeInfo* info, ASInt32 afterPage, const ASFixedRect& mediaBox) {
  PageMergeCheckState(info, kPageMergeMerging);
  PageMergeEndWindow(info);
  CosObj contents = PageMergeStreamFromWindow(info);
  if (!info->sheetStreams.empty()) {
    // Text and pages' stored streams in turn, then the last window's text.
    info->sheetStreams.push_back(contents);
    const auto n = static_cast<ASTArraySize>(info->sheetStreams.size());
    contents = CosNewArray(PDDocGetCosDoc(info->targetDoc), false, n);
    for (ASTArraySize i = 0; i < n; ++i) CosArrayPut(contents, i, info->sheetStreams[i]);
    info->sheetStreams.clear();
  }
  Tick(info);
  info->lastResources = CosNewNull();
  info->lastResourcesPage = CosNewNull();
  {
    const PDPagePtr page(ZvPDDocCreatePage(info->targetDoc, afterPage, mediaBox));
    Tick(info);
    const CosObj pageDict = PDPageGetCosObj(page.get());
    CosDictPut(pageDict, atom.Contents, contents);
    CosDictPut(pageDict, atom.Resources, MergeResultResourceDict(info->merger));
    ForceIgnoreInheritedPageObjects(page.get());
    ApplyCommonGroup(info, pageDict);
    CosDictPut(pageDict, atom.VELM_imposed_1, info->impositionDict);
    if (info->tr2Seen && info->tr2FixMode) RepairTr2InPage(page.get(), true);
    NotePlacedPages(info, pageDict);
    PDPageNotifyContentsDidChange(page.get());
  }
  FinishCommon(info);
}

namespace {

std::uint64_t ObjectKey(CosObj object) { return (static_cast<std::uint64_t>(object.doc) << 32) | object.id; }

// The merged resource dictionaries handed to existing pages, each with the
// page it went to: one that a later merge onto the same page replaces (a
// text stuck on again, art on a numbered page) is that merge's copy of them
// and goes, unless something else came to hold it meanwhile. Left alone,
// every run of a marking command over a document would keep one dead copy
// of each page's resources until the document closes.
std::unordered_map<std::uint64_t, std::uint64_t>& MergedResourceOwners() {
  static std::unordered_map<std::uint64_t, std::uint64_t> owners;
  return owners;
}

// Counts, for the record, how many pages hold each resource dictionary as
// their own; counted again when pages came or went since.
void CountResourceUsers(SPageMergeInfo* info) {
  const ASInt32 pages = PDDocGetNumPages(info->targetDoc);
  if (info->resourceUsersDoc == info->targetDoc && info->usersPageCount == pages) return;
  info->resourceUsers.clear();
  for (ASInt32 i = 0; i < pages; ++i) {
    const PDPagePtr page(ZvPDDocAcquirePage(info->targetDoc, i));
    const CosObj own = CosDictGet(PDPageGetCosObj(page.get()), atom.Resources);
    if (CosObjGetType(own) == CosDict && CosObjIsIndirect(own)) ++info->resourceUsers[ObjectKey(own)];
  }
  info->resourceUsersDoc = info->targetDoc;
  info->usersPageCount = pages;
}

// After a merge gave the page new resources in place of oldResources:
// destroys the old ones when they are a merge's copy made for this very page
// that no other page holds, and notes the new ones as this page's.
void ReleaseReplacedResources(SPageMergeInfo* info, PDPage page, CosObj oldResources, CosObj resources) {
  auto& owners = MergedResourceOwners();
  const std::uint64_t pageKey = ObjectKey(PDPageGetCosObj(page));
  const bool counted =
      info->resourceUsersDoc == info->targetDoc && info->usersPageCount == PDDocGetNumPages(info->targetDoc);
  if (counted) {
    if (CosObjIsIndirect(oldResources)) --info->resourceUsers[ObjectKey(oldResources)];
    ++info->resourceUsers[ObjectKey(resources)];
  }
  const auto owner =
      CosObjGetType(oldResources) == CosDict && CosObjIsIndirect(oldResources) && !CosObjEqual(oldResources, resources)
          ? owners.find(ObjectKey(oldResources))
          : owners.end();
  if (owner != owners.end() && owner->second == pageKey) {
    owners.erase(owner);
    // The record's merge just before onto this same page (several merges
    // onto one page), with no page come or gone since, made them for this
    // page alone; others are first looked for on the other pages.
    const CosObj pageDict = PDPageGetCosObj(page);
    bool alone = CosObjEqual(info->lastResourcesPage, pageDict) && CosObjEqual(info->lastResources, oldResources) &&
                 info->lastResourcesPageCount == PDDocGetNumPages(info->targetDoc);
    if (!alone) {
      // Counted with the page's new resources in place.
      if (!counted) CountResourceUsers(info);
      const auto users = info->resourceUsers.find(ObjectKey(oldResources));
      alone = users == info->resourceUsers.end() || users->second <= 0;
    }
    if (alone) {
      info->resourceUsers.erase(ObjectKey(oldResources));
      DestroyIndirectDict(oldResources);
    }
  }
  owners[ObjectKey(resources)] = pageKey;
}

}  // namespace

void PageMergeKeepResources(CosObj resources) { MergedResourceOwners().erase(ObjectKey(resources)); }

void FinishMergeToExistingPage(SPageMergeInfo* info) {
  PageMergeCheckState(info, kPageMergeMerging);
  if (info->targetPage == nullptr) ASRaise(PageMergeErrorOutOfOrder());
  PageMergeEndWindow(info);
  // A window held whole in memory whose start is known (the page's old
  // contents were read or worked out before): where the new contents end is
  // that start walked over the window's text. Not while
  // gathering: a page gathered is closed when its record is done with it and
  // is seldom merged onto again (reading its contents then costs less than
  // walking every gathered page's text).
  const bool derive = info->windowFromBalanced && !info->underneath && !info->gathering && !info->pending.empty() &&
                      !info->windowInFile;
  info->windowFromBalanced = false;
  SContentEndState end = info->windowStart;
  if (derive) WalkContentText(info->pending, &end);
  const CosObj stream = PageMergeStreamFromWindow(info);
  Tick(info);
  Tick(info);
  PDPage page = info->targetPage;
  const CosObj pageDict = PDPageGetCosObj(page);
  const CosObj old = FindInheritedPageObject(pageDict, atom.Contents);
  const CosObj ownContents = CosDictGet(pageDict, atom.Contents);
  const CosDoc cos = PDDocGetCosDoc(info->targetDoc);
  CosObj contents = stream;
  if (CosObjGetType(old) == CosArray) {
    // The page's own direct array (no other object holds it) takes the new
    // stream where it is; any other array is copied into a direct array of
    // the page's own, so a shared array stays untouched.
    const bool own = !CosObjIsIndirect(old) && CosObjEqual(old, ownContents);
    contents = own ? old : CopyArray(old, true);
    if (info->underneath) {
      CosArrayInsert(contents, 0, stream);
    } else {
      CosArrayInsert(contents, CosArrayLength(contents), stream);
    }
  } else if (CosObjGetType(old) == CosStream) {
    contents = CosNewArray(cos, false, 2);
    CosArrayPut(contents, 0, info->underneath ? stream : old);
    CosArrayPut(contents, 1, info->underneath ? old : stream);
  }
  if (!CosObjEqual(ownContents, contents)) {
    CosDictPut(pageDict, atom.Contents, contents);
    // The page's own direct array of contents, now replaced, needs no record
    // (the document would keep it until it closes).
    if (CosObjGetType(ownContents) == CosArray && !CosObjIsIndirect(ownContents)) CosObjDestroy(ownContents);
  }
  if (MergeResourceAddedToBase(info->merger)) {
    const CosObj oldResources = CosDictGet(pageDict, atom.Resources);
    const CosObj resources = MergeResultResourceDict(info->merger);
    CosDictPut(pageDict, atom.Resources, resources);
    ReleaseReplacedResources(info, page, oldResources, resources);
    info->lastResources = resources;
    info->lastResourcesPage = pageDict;
    info->lastResourcesPageCount = PDDocGetNumPages(info->targetDoc);
  } else {
    // Everything the new content names is in the page's resources already:
    // they stay, shared as they were (the merged copy goes with the merger).
    info->lastResources = CosNewNull();
    info->lastResourcesPage = CosNewNull();
  }
  CosDictPut(pageDict, atom.VELM_imposed_1, info->impositionDict);
  const bool fixTr2 = info->tr2Seen && info->tr2FixMode;
  if (fixTr2) RepairTr2InPage(page, true);
  // (A transfer-function fix may rewrite the contents: they are read again then.)
  if (derive && !fixTr2) StoreEndState(EndStateKey(page), end);
  NotePlacedPages(info, pageDict);
  PDPageNotifyContentsDidChange(page);
  FinishCommon(info);
}

void PageMergeBeginGathering(SPageMergeInfo* info) { info->gathering = true; }

void PageMergeCloseGathered(SPageMergeInfo* info) {
  if (info->gatheredPage == nullptr) return;
  PDPage page = info->gatheredPage;
  info->gatheredPage = nullptr;
  const PDPagePtr release(page);
  if (info->state == kPageMergeMerging) FinishMergeToExistingPage(info);
}

void PageMergeEndGathering(SPageMergeInfo* info) {
  info->gathering = false;
  PageMergeCloseGathered(info);
}

void PageMergeOpenExistingPage(SPageMergeInfo* info, PDDoc doc, PDPage page) {
  if (!info->gathering) {
    PrepareForMergeToExistingPage(info, doc, page, false);
    return;
  }
  if (info->gatheredPage != nullptr && info->state == kPageMergeMerging &&
      CosObjEqual(PDPageGetCosObj(info->gatheredPage), PDPageGetCosObj(page)))
    return;
  PageMergeCloseGathered(info);
  PrepareForMergeToExistingPage(info, doc, page, false);
  // The record's own reference: the caller may let its page go before the
  // gathered page is finished.
  info->gatheredPage = PDPageAcquire(page);
  info->targetPage = info->gatheredPage;
  CompressNewText(info, doc);
}

void PageMergeCloseExistingPage(SPageMergeInfo* info) {
  if (!info->gathering) FinishMergeToExistingPage(info);
}

SPageMergeTextMark PageMergeMarkText(const SPageMergeInfo* info) {
  return {info->state == kPageMergeMerging && !info->windowInFile, info->pending.size()};
}

void PageMergeAbandonText(SPageMergeInfo* info, const SPageMergeTextMark& mark) {
  if (info->state != kPageMergeMerging) return;
  // The window still in memory since the mark: the text's part of it goes,
  // and the page is closed (or stays open while gathering) with what came
  // before it.
  if (mark.inMemory && !info->windowInFile && info->pending.size() >= mark.length) {
    info->pending.resize(mark.length);
    try {
      PageMergeCloseExistingPage(info);
      return;
    } catch (...) {
      // Closing failed too: the window is given up below.
    }
  }
  if (info->state != kPageMergeMerging) return;
  // Part of the text went to the file already: nothing of the window is
  // stored, and the page keeps the contents it had.
  info->pending.clear();
  info->windowInFile = false;
  if (info->gatheredPage != nullptr) {
    PDPageRelease(info->gatheredPage);
    info->gatheredPage = nullptr;
  }
  FinishCommon(info);
}

void PageMergeSetProgressMonitor(SPageMergeInfo* info, ASProgressMonitor monitor, void* data) {
  info->progress = monitor;
  info->progressData = data;
}

void SetMergePageBleedChoke(SPageMergeInfo* info, const ASFixedRect& choke) {
  info->choke = choke;
  info->chokeFlag = true;
}

void PageMergeSetZipCompression(SPageMergeInfo* info) {
  const PDDoc doc = PageMergeGetTargetPDDoc(info);
  const CosObj attributes = CosNewDict(PDDocGetCosDoc(doc), false, 1);
  CosDictPut(attributes, atom.Filter, CosNewName(PDDocGetCosDoc(doc), false, atom.FlateDecode));
  info->streamAttributes = attributes;
  info->streamAttributesDoc = doc;
  info->compress = true;
}

void SetDefaultPageMergeCompression(SPageMergeInfo* info) { PageMergeSetZipCompression(info); }

void PageMergeCompressExistingPages(SPageMergeInfo* info) { info->compressExisting = true; }

void PageMergeSetAnnotMerge(SPageMergeInfo* info, EFieldsWhich mode) { info->annotMode = mode; }
void PageMergeSet2TrFixMode(SPageMergeInfo* info, ASBool mode) { info->tr2FixMode = mode; }

void PageMergeSetExtraRotation(SPageMergeInfo* info, ASInt32 degrees) {
  if (degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270) info->extraRotation = degrees;
}

void PageMergeAddExtraRotation(SPageMergeInfo* info, ASInt32 degrees) {
  if (degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270)
    info->extraRotation = (info->extraRotation + degrees) % 360;
}

// True when the text is a sequence of "/Key value" pairs whose values are
// names, numbers, booleans or balanced literal strings: nothing that could
// close the property dictionary or add operators.
bool PageMergeIsPropertyPairs(const char* text) {
  const char* p = text;
  auto skipWhite = [&p] {
    while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t') ++p;
  };
  auto name = [&p]() -> bool {
    if (*p != '/') return false;
    ++p;
    const char* s = p;
    while (*p != '\0' && std::strchr(" \n\r\t()<>[]{}/%", *p) == nullptr) ++p;
    return p > s;
  };
  for (;;) {
    skipWhite();
    if (*p == '\0') return true;
    if (!name()) return false;
    skipWhite();
    if (*p == '/') {
      if (!name()) return false;
    } else if (*p == '(') {
      int depth = 0;
      do {
        if (*p == '\0') return false;
        if (*p == '\\') {
          if (p[1] == '\0') return false;
          p += 2;
          continue;
        }
        if (*p == '(') ++depth;
        if (*p == ')') --depth;
        ++p;
      } while (depth > 0);
    } else if (std::strncmp(p, "true", 4) == 0 || std::strncmp(p, "false", 5) == 0) {
      p += *p == 't' ? 4 : 5;
    } else {
      const char* s = p;
      while ((*p >= '0' && *p <= '9') || *p == '.' || *p == '-' || *p == '+') ++p;
      if (p == s) return false;
    }
    // A value ends at white space or at the "/" of the next key, as PDF's own
    // delimiters allow ("/Class(Art)/GroupID(...)").
    if (*p != '\0' && *p != '/' && *p != ' ' && *p != '\n' && *p != '\r' && *p != '\t') return false;
  }
}

ASErrorCode PageMergeErrorBadScale() {
  static ASErrorCode code = 0;
  return ASRegisterErrorStringOnce(&code, "A page cannot be placed with a scale of 0 or below");
}

ASErrorCode PageMergeErrorBadExtra() {
  static ASErrorCode code = 0;
  return ASRegisterErrorStringOnce(&code,
                                   "Internal error - marked-content extra text is not a list of key and value pairs");
}

void PageMergeSetBDCExtra(SPageMergeInfo* info, const char* text) {
  info->bdcExtra.clear();
  info->hasBdcExtra = false;
  if (text == nullptr) return;
  if (!PageMergeIsPropertyPairs(text)) ASRaise(PageMergeErrorBadExtra());
  info->bdcExtra = text;
  info->hasBdcExtra = true;
}

const char* PageMergeGetBDCExtra(SPageMergeInfo* info) { return info->hasBdcExtra ? info->bdcExtra.c_str() : nullptr; }

PDPage PageMergeGetTargetPDPage(SPageMergeInfo* info) {
  PageMergeCheckState(info, kPageMergeMerging);
  return info->targetPage;
}

namespace {
void ReadTargetGeometry(SPageMergeInfo* info) {
  PageMergeCheckState(info, kPageMergeMerging);
  if (info->targetPage == nullptr) ASRaise(PageMergeErrorOutOfOrder());
  if (info->haveTargetGeometry) return;
  // Both follow from the crop box and the rotation alone: pages that agree
  // in those (copies of one master) share the answers.
  ASFixedRect crop{};
  PDPageGetCropBox(info->targetPage, &crop);
  const PDRotate rotate = PDPageGetRotate(info->targetPage);
  if (info->geometryKnown && rotate == info->geometryRotate && crop.left == info->geometryCrop.left &&
      crop.top == info->geometryCrop.top && crop.right == info->geometryCrop.right &&
      crop.bottom == info->geometryCrop.bottom) {
    info->haveTargetGeometry = true;
    return;
  }
  info->geometryKnown = false;
  // Marks are measured in points and written in the page's own units: the
  // matrix takes the page's units to its upright view in points.
  info->targetMatrixYUp = PageMatrixYUpInPoints(info->targetPage);
  GetPhysicalPageSize(info->targetPage, &info->targetCropSize, kSizeCropBox);
  info->geometryCrop = crop;
  info->geometryRotate = rotate;
  info->geometryKnown = true;
  info->haveTargetGeometry = true;
}
}  // namespace

ASFixedMatrix PageMergeTargetMatrixYUp(SPageMergeInfo* info) {
  ReadTargetGeometry(info);
  return info->targetMatrixYUp;
}

ASFixedPoint PageMergeTargetCropSize(SPageMergeInfo* info) {
  ReadTargetGeometry(info);
  return info->targetCropSize;
}
PDDoc PageMergeGetTargetPDDoc(SPageMergeInfo* info) {
  PageMergeCheckState(info, kPageMergeMerging);
  return info->targetDoc;
}
SMergeResourceInfo* PageMergeGetMergeResourceInfo(SPageMergeInfo* info) {
  PageMergeCheckState(info, kPageMergeMerging);
  return info->merger;
}

std::string SavePageContents(PDPage page) {
  InitGlobalAtomTable();
  const SContentEndState end = WalkPageContents(page);
  PrefixPageContents(page, SavesFor(end));
  return RestoresFor(end);
}

SZvDoubleMatrix GetFinalMatrixForPage(PDPage page, ASInt32* depth) {
  InitGlobalAtomTable();
  const SContentEndState walk = WalkPageContents(page);
  *depth = DepthOf(walk);
  return walk.stack[walk.level];
}
