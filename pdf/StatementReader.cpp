// The statement reader over loaded content bytes, including the search for
// the end of an inline image.
#include "pdf/StatementReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "core/glue/Holders.h"
#include "core/mfutil/MFUtil.h"
#include "host/api/HostCalls.h"

namespace {

inline ASUns32 ClassOf(char c) { return charClass[static_cast<unsigned char>(c)]; }
inline bool IsWhite(char c) { return ClassOf(c) == kCharWhiteSpace; }
inline bool IsRegular(char c) { return ClassOf(c) == kCharRegular; }

// One token of an inline image's dictionary, as far as finding its end needs.
struct ImageDictScan {
  std::string_view width, height, bpc, colourSpace, imageMask;
  bool filtered = false;
  std::string_view firstFilter;  // the filter the data is read with first (a name), if any
};

constexpr std::size_t kNone = std::string_view::npos;

bool IsBinary(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 127 || (b < 32 && !IsWhite(c));
}

}  // namespace

// What the searches for the ends of inline images have learnt about the
// loaded data, kept while the data is: every "EI" inside image data starts a
// check of the tokens after it, and without these each check could read to
// the end of the stream (a "(", "<" or "%" that never ends) again.
struct SInlineImageLookAhead {
  // Where each literal string of the loaded data closes, for any "(" asked
  // about, at a cost that does not grow with the string: the data's bracket
  // depth is summed once, block by block, and a tree of the blocks' least
  // depths finds the block in which a string's depth first falls back.
  //
  // A backslash escapes the byte after it, so whether a byte is escaped
  // depends only on the run of backslashes just before it; a string opened at
  // any "(" reads every later byte as the one pass does. The string opened at
  // p closes at the first byte after p where the depth falls below its depth
  // just after p.
  class StringEnds {
   public:
    // One past the ")" that closes the string opened at open; kNone when it
    // runs to the end of the data.
    std::size_t End(std::string_view d, std::size_t open) {
      if (blocks_.empty()) Build(d);
      const std::size_t b = open / kBlock;
      Walker w{blocks_[b].depth, blocks_[b].escaped};
      for (std::size_t x = b * kBlock; x < open; ++x) w.Step(d[x]);
      // The "(" opens the string whatever the bytes before it make of it.
      const long long closed = w.escaped ? w.depth - 1 : w.depth;
      w = {closed + 1, false};
      const std::size_t blockEnd = std::min(d.size(), (b + 1) * kBlock);
      for (std::size_t x = open + 1; x < blockEnd; ++x)
        if (w.Step(d[x]) == closed) return x + 1;
      const std::size_t j = FirstBlockDownTo(1, 0, leaves_, b + 1, closed);
      if (j == kNone) return kNone;
      w = {blocks_[j].depth, blocks_[j].escaped};
      const std::size_t end = std::min(d.size(), (j + 1) * kBlock);
      for (std::size_t x = j * kBlock; x < end; ++x)
        if (w.Step(d[x]) == closed) return x + 1;
      return kNone;  // not reached: the block's least depth is at most closed
    }

   private:
    static constexpr std::size_t kBlock = 256;
    static constexpr long long kNever = std::numeric_limits<long long>::max();

    // The depth after each byte and whether the next byte is escaped.
    struct Walker {
      long long depth;
      bool escaped;
      long long Step(char c) {
        const bool was = escaped;
        escaped = c == '\\' && !was;
        if (!was && c == '(') ++depth;
        if (!was && c == ')') --depth;
        return depth;
      }
    };
    // The depth before a block's first byte and whether that byte is escaped.
    struct Block {
      long long depth;
      bool escaped;
    };

    void Build(std::string_view d) {
      const std::size_t count = std::max<std::size_t>(1, (d.size() + kBlock - 1) / kBlock);
      leaves_ = 1;
      while (leaves_ < count) leaves_ *= 2;
      blocks_.resize(count);
      least_.assign(2 * leaves_, kNever);
      Walker w{0, false};
      for (std::size_t b = 0; b < count; ++b) {
        blocks_[b] = {w.depth, w.escaped};
        long long least = kNever;
        const std::size_t end = std::min(d.size(), (b + 1) * kBlock);
        for (std::size_t x = b * kBlock; x < end; ++x) least = std::min(least, w.Step(d[x]));
        least_[leaves_ + b] = least;
      }
      for (std::size_t i = leaves_ - 1; i > 0; --i) least_[i] = std::min(least_[2 * i], least_[2 * i + 1]);
    }

    // The first block at or after from whose least depth is at most depth,
    // within the tree node covering [lo, lo + span); kNone when none is.
    std::size_t FirstBlockDownTo(std::size_t node, std::size_t lo, std::size_t span, std::size_t from,
                                 long long depth) const {
      if (lo + span <= from || least_[node] > depth) return kNone;
      if (span == 1) return lo < blocks_.size() ? lo : kNone;
      const std::size_t half = span / 2;
      const std::size_t left = FirstBlockDownTo(2 * node, lo, half, from, depth);
      return left != kNone ? left : FirstBlockDownTo(2 * node + 1, lo + half, half, from, depth);
    }

    std::vector<Block> blocks_;
    std::vector<long long> least_;  // leaves_ inner nodes, then one leaf per block
    std::size_t leaves_ = 0;
  };

  // The first byte at or after `from` that a search looks for is at `at`
  // (kNone: none up to the end).
  struct Next {
    std::size_t from = kNone, at = kNone;
  };
  Next hexEnd, lineEnd, idKeyword, binary, nonHex, ascii85End;
  StringEnds strings;
};

void InlineImageLookAheadDeleter::operator()(SInlineImageLookAhead* l) const { delete l; }

namespace {

// The reads of one stream's data that finding an image's end makes, each
// answering from the look-ahead what an earlier read found.
class ImageEndSearch {
 public:
  ImageEndSearch(std::string_view d, SInlineImageLookAhead* ahead) : d_(d), ahead_(ahead) {}

  std::size_t SkipWhiteAndComments(std::size_t p) {
    while (p < d_.size()) {
      if (IsWhite(d_[p])) {
        ++p;
      } else if (d_[p] == '%') {
        p = std::min(d_.size(), Next(&ahead_->lineEnd, p, [this](std::size_t from, std::size_t to) {
                       return Upto(to).find_first_of("\r\n", from);
                     }));
      } else {
        break;
      }
    }
    return p;
  }

  // Steps over one object of an inline image's dictionary; kNone at the end
  // of the data. Arrays and dictionaries are stepped over bracket by bracket.
  std::size_t SkipObject(std::size_t p) {
    const char c = d_[p];
    if (c == '(') return ahead_->strings.End(d_, p);
    if (c == '<' && p + 1 < d_.size() && d_[p + 1] == '<') return p + 2;
    if (c == '>' && p + 1 < d_.size() && d_[p + 1] == '>') return p + 2;
    if (c == '<') {
      const std::size_t close = HexEnd(p);
      return close == kNone ? close : close + 1;
    }
    if (c == '/') {
      ++p;
      while (p < d_.size() && IsRegular(d_[p])) ++p;
      return p;
    }
    if (!IsRegular(c)) return p + 1;
    while (p < d_.size() && IsRegular(d_[p])) ++p;
    return p;
  }

  // The ">" that closes a hex string opened at p (or ends ASCIIHex data).
  std::size_t HexEnd(std::size_t p) {
    return Next(&ahead_->hexEnd, p, [this](std::size_t from, std::size_t to) { return Upto(to).find('>', from); });
  }

  // The "~>" that ends ASCII85 data from p.
  std::size_t Ascii85End(std::size_t p) {
    return Next(&ahead_->ascii85End, p, [this](std::size_t from, std::size_t to) {
      return Within(Upto(to == kNone ? to : to + 1).find("~>", from), to);
    });
  }

  // True when the bytes after a candidate EI look like content text rather
  // than more binary image data: no binary byte within 32 bytes, or none
  // before the "ID" of a following inline image (whose own data may be
  // binary).
  bool LooksLikeContentAfter(std::size_t p) {
    const std::size_t stop = std::min(d_.size(), p + 32);
    for (std::size_t i = p; i < stop; ++i) {
      if (IsBinary(d_[i])) return false;
      if (d_[i] == 'I' && i > p && d_[i - 1] == 'B' && (i - 1 == p || !IsRegular(d_[i - 2])) &&
          (i + 1 == d_.size() || !IsRegular(d_[i + 1]))) {
        // "BI": the content goes on with another image; its dictionary is
        // text up to its ID, looked for within 4 KiB.
        const std::size_t id = Next(&ahead_->idKeyword, i + 1, [this](std::size_t from, std::size_t to) {
          return Within(Upto(to == kNone ? to : to + 1).find("ID", from), to);
        });
        if (id == kNone || id + 2 > std::min(d_.size(), i + 4096)) return false;
        const std::size_t binary =
            Next(&ahead_->binary, i + 1, [this](std::size_t from, std::size_t to) -> std::size_t {
              for (std::size_t k = from; k < std::min(to, d_.size()); ++k)
                if (IsBinary(d_[k])) return k;
              return kNone;
            });
        return binary == kNone || binary >= id;
      }
    }
    return true;
  }

  // True when the ten tokens from p (or all of them up to the end) read as
  // content text, the test qpdf's tokenizer makes on an "EI": names,
  // numbers, strings, brackets and words that are either all letters
  // (operators, "*" counting as a letter) or hold no letter; a word of
  // letters mixed with other bytes, a control or non-ASCII byte in a word, a
  // bad hex string or a stray closing bracket is image data. The data of a
  // further inline image ("BI" ... "ID") is its own search's, not tested.
  bool FollowedByContentTokens(std::size_t p) {
    bool image = false;
    for (int i = 0; i < 10; ++i) {
      p = SkipWhiteAndComments(p);
      if (p >= d_.size()) return true;
      const char c = d_[p];
      if (c == ')' || (c == '>' && (p + 1 >= d_.size() || d_[p + 1] != '>'))) return false;
      if (c == '<' && (p + 1 >= d_.size() || d_[p + 1] != '<')) {
        const std::size_t close = HexEnd(p);
        if (close == kNone) return false;
        const std::size_t bad = Next(&ahead_->nonHex, p + 1, [this](std::size_t from, std::size_t to) -> std::size_t {
          for (std::size_t k = from; k < std::min(to, d_.size()); ++k)
            if (!IsWhite(d_[k]) && !std::isxdigit(static_cast<unsigned char>(d_[k]))) return k;
          return kNone;
        });
        if (bad < close) return false;
        p = close + 1;
        continue;
      }
      const std::size_t next = SkipObject(p);
      if (next == kNone) return false;
      const std::string_view word = d_.substr(p, next - p);
      if (word == "BI") image = true;
      if (image && word == "ID") return true;
      if (IsRegular(c)) {
        bool letters = false, others = false;
        for (std::size_t k = p; k < next; ++k) {
          const auto b = static_cast<unsigned char>(d_[k]);
          if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '*') letters = true;
          else if (b < 32 || b >= 127) return false;
          else others = true;
        }
        if (letters && others) return false;
      }
      p = next;
    }
    return true;
  }

 private:
  // The first byte at or after p that find looks for, reusing what the last
  // search of its kind found: it holds for every p from where that search
  // began up to what it found. find(from, to) looks in [from, to) only, so a
  // search from before the last one's start reads only the bytes before it.
  // Searches move forward with the reads, so each byte is looked at about
  // once per kind.
  template <class Find>
  std::size_t Next(SInlineImageLookAhead::Next* memo, std::size_t p, Find&& find) {
    if (memo->from != kNone && p >= memo->from && (memo->at == kNone || p <= memo->at)) return memo->at;
    std::size_t at = kNone;
    if (memo->from != kNone && p < memo->from) {
      at = find(p, memo->from);
      if (at == kNone) at = memo->at;
    } else {
      at = find(p, kNone);
    }
    *memo = {p, at};
    return at;
  }

  // The data before `to` (all of it for kNone), and a position found in it
  // when it is before `to`.
  std::string_view Upto(std::size_t to) const { return d_.substr(0, std::min(to, d_.size())); }
  static std::size_t Within(std::size_t at, std::size_t to) { return at < to ? at : kNone; }

  std::string_view d_;
  SInlineImageLookAhead* ahead_;
};

std::string_view TokenAt(std::string_view d, std::size_t p, std::size_t end) { return d.substr(p, end - p); }

bool ParseSmallCount(std::string_view text, ASUns64* value) {
  if (text.empty() || text.size() > 9) return false;
  ASUns64 v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<ASUns64>(c - '0');
  }
  *value = v;
  return true;
}

// The data length of an unfiltered inline image whose size is stated, or 0
// when it cannot be worked out from the dictionary alone.
ASUns64 ComputedImageLength(const ImageDictScan& s) {
  if (s.filtered) return 0;
  ASUns64 w = 0, h = 0, bpc = 0, components = 0;
  if (!ParseSmallCount(s.width, &w) || !ParseSmallCount(s.height, &h)) return 0;
  if (s.imageMask == "true") {
    bpc = 1;
    components = 1;
  } else {
    if (!ParseSmallCount(s.bpc, &bpc) || bpc == 0 || bpc > 16) return 0;
    const std::string_view cs = s.colourSpace;
    if (cs == "/G" || cs == "/DeviceGray" || cs == "/I" || cs == "/Indexed") components = 1;
    else if (cs == "/RGB" || cs == "/DeviceRGB") components = 3;
    else if (cs == "/CMYK" || cs == "/DeviceCMYK") components = 4;
    else return 0;
  }
  const ASUns64 rowBytes = (w * components * bpc + 7) / 8;
  return rowBytes * h;  // at most 10^9 * 64 * 10^9 / 8: fits in 64 bits
}

bool IsEIAt(std::string_view d, std::size_t p) {
  return p + 2 <= d.size() && d[p] == 'E' && d[p + 1] == 'I' && (p + 2 == d.size() || !IsRegular(d[p + 2]));
}

// How far beyond the first candidate "EI" the search for one followed by
// content text goes. Each image's search is bounded by its own data and this
// look-ahead, so a stream of many small images is read in linear time.
constexpr std::size_t kInlineImageLookAhead = 4096;

// Finds the end (one past "EI") of the inline image whose dictionary starts
// at p (just after "BI"); kNone when there is none.
std::size_t FindInlineImageEnd(SNextPDFStatement* reader, std::size_t p) {
  if (!reader->lookAhead) reader->lookAhead.reset(new SInlineImageLookAhead);
  const std::string_view d = reader->data;
  ImageEndSearch search(d, reader->lookAhead.get());
  ImageDictScan scan;
  std::string_view pendingKey;
  for (;;) {
    p = search.SkipWhiteAndComments(p);
    if (p >= d.size()) return kNone;
    const std::size_t next = search.SkipObject(p);
    if (next == kNone) return next;
    const std::string_view token = TokenAt(d, p, next);
    if (token == "ID") {
      p = next;
      break;
    }
    if (pendingKey.empty() && token.size() > 1 && token[0] == '/') {
      pendingKey = token;
    } else if (!pendingKey.empty()) {
      if (pendingKey == "/W" || pendingKey == "/Width") scan.width = token;
      else if (pendingKey == "/H" || pendingKey == "/Height") scan.height = token;
      else if (pendingKey == "/BPC" || pendingKey == "/BitsPerComponent") scan.bpc = token;
      else if (pendingKey == "/CS" || pendingKey == "/ColorSpace") scan.colourSpace = token;
      else if (pendingKey == "/IM" || pendingKey == "/ImageMask") scan.imageMask = token;
      const bool filterKey = pendingKey == "/F" || pendingKey == "/Filter";
      if (filterKey) {
        scan.filtered = true;
        if (token.size() > 1 && token[0] == '/') scan.firstFilter = token;
      }
      // A value that opens an array or dictionary: its inner tokens are read
      // as values of no key until it closes.
      if (token == "[" || token == "<<") {
        int depth = 1;
        bool first = true;
        p = next;
        while (depth > 0) {
          p = search.SkipWhiteAndComments(p);
          if (p >= d.size()) return kNone;
          const std::size_t n = search.SkipObject(p);
          if (n == kNone) return n;
          const std::string_view t = TokenAt(d, p, n);
          if (filterKey && first && depth == 1 && token == "[" && t.size() > 1 && t[0] == '/') scan.firstFilter = t;
          first = false;
          if (t == "[" || t == "<<") ++depth;
          else if (t == "]" || t == ">>") --depth;
          p = n;
        }
        pendingKey = {};
        continue;
      }
      pendingKey = {};
    }
    p = next;
  }
  // One white-space byte separates ID from the data.
  if (p < d.size() && IsWhite(d[p])) ++p;
  const std::size_t dataStart = p;
  const ASUns64 computed = ComputedImageLength(scan);
  if (computed > 0 && computed <= d.size() - dataStart) {
    const std::size_t after = search.SkipWhiteAndComments(dataStart + static_cast<std::size_t>(computed));
    if (IsEIAt(d, after)) return after + 2;
  }
  // Data read first through ASCII85 or ASCIIHex ends at that filter's own
  // end mark ("~>", ">"), which the data cannot hold before its end (an "EI"
  // it can: ASCII85's alphabet holds both letters): the EI after the mark
  // ends the image.
  std::size_t searchFrom = dataStart;
  const std::string_view first = scan.firstFilter;
  std::size_t markEnd = kNone;
  if (first == "/A85" || first == "/ASCII85Decode") {
    const std::size_t mark = search.Ascii85End(dataStart);
    if (mark != kNone) markEnd = mark + 2;
  } else if (first == "/AHx" || first == "/ASCIIHexDecode") {
    const std::size_t mark = search.HexEnd(dataStart);
    if (mark != kNone) markEnd = mark + 1;
  }
  if (markEnd != kNone) {
    const std::size_t after = search.SkipWhiteAndComments(markEnd);
    if (IsEIAt(d, after)) return after + 2;
    searchFrom = markEnd;
  }
  // The first free-standing EI followed by content text (its next ten
  // tokens read as content); failing that, the first free-standing EI, when
  // no better one follows within the look-ahead.
  std::size_t firstCandidate = kNone;
  std::size_t stop = d.size();
  for (std::size_t q = searchFrom; q + 2 <= stop;) {
    const void* e = std::memchr(d.data() + q, 'E', stop - 1 - q);
    if (e == nullptr) break;
    q = static_cast<std::size_t>(static_cast<const char*>(e) - d.data());
    if (IsEIAt(d, q) && (q == dataStart || IsWhite(d[q - 1]))) {
      if (search.LooksLikeContentAfter(q + 2) && search.FollowedByContentTokens(q + 2)) return q + 2;
      if (firstCandidate == kNone) {
        firstCandidate = q + 2;
        stop = std::min(d.size(), firstCandidate + kInlineImageLookAhead);
      }
    } else if (IsEIAt(d, q) && search.FollowedByContentTokens(q + 2)) {
      // Data that runs straight into its EI, with no white space between
      // (as some producers write it): the EI ends the image when content
      // text follows it, as qpdf and other readers take it.
      return q + 2;
    }
    ++q;
  }
  return firstCandidate;
}

// Where the next statement ends: the end (one past its last byte), the
// offset of its operator from the start (npos for trailing text without an
// operator), and the reader's result (0 statement, 1 trailing text).
struct StatementExtent {
  std::size_t end = 0;
  std::size_t verb = std::string_view::npos;
  ASInt32 result = 1;
};

StatementExtent ScanStatement(SNextPDFStatement* reader, std::size_t statementStart, bool raw) {
  const std::string_view d = reader->data;
  std::size_t p = statementStart;
  while (p < d.size()) {
    const char c = d[p];
    const ASUns32 cls = ClassOf(c);
    if (cls == kCharWhiteSpace || (cls == kCharDelimiter && raw)) {
      ++p;
      continue;
    }
    if (cls == kCharDelimiter) {
      switch (c) {
        case '/':
          ++p;
          while (p < d.size() && IsRegular(d[p])) ++p;
          break;
        case '(': {
          int depth = 0;
          while (p < d.size()) {
            const char b = d[p++];
            if (b == '\\') {
              if (p < d.size()) ++p;
            } else if (b == '(') {
              ++depth;
            } else if (b == ')' && --depth == 0) {
              break;
            }
          }
          break;
        }
        case '%':
          while (p < d.size() && d[p] != '\r' && d[p] != '\n') ++p;
          break;
        case '<':
          ++p;
          if (p < d.size() && d[p] == '<') {
            ++p;
          } else if (p < d.size() && d[p] == '~') {
            ++p;
            while (p < d.size() && d[p] != '~') ++p;
            if (p < d.size()) ++p;  // the ~ ...
            if (p < d.size()) ++p;  // ... and the byte after it
          } else {
            while (p < d.size() && d[p] != '>') ++p;
            if (p < d.size()) ++p;
          }
          break;
        case '>':
          ++p;
          if (p < d.size()) ++p;
          break;
        default:  // [ ] { }
          ++p;
          break;
      }
      continue;
    }
    // A regular byte: a number or a keyword.
    const std::size_t tokenStart = p;
    while (p < d.size() && IsRegular(d[p])) ++p;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') continue;
    const std::string_view keyword = d.substr(tokenStart, p - tokenStart);
    if (keyword == "true" || keyword == "false" || keyword == "null") continue;
    if (keyword == "BI") {
      const std::size_t imageEnd = FindInlineImageEnd(reader, p);
      if (imageEnd == std::string_view::npos) ASRaise(ContentErrorInlineImage());
      return {imageEnd, imageEnd - 2 - statementStart, 0};
    }
    return {p, tokenStart - statementStart, 0};
  }
  return {p, std::string_view::npos, 1};
}

}  // namespace

ASErrorCode ContentErrorInlineImage() {
  static ASErrorCode code = 0;
  if (code == 0) code = ASRegisterErrorString(ErrAlways, "Cannot process PDF file - an inline image has no end");
  return code;
}

SNextPDFStatement* CreateNextPDFStatementInfo() {
  ContentErrorStatementTooLong();
  ContentErrorInlineImage();
  ContentErrorStreamTooLarge();
  auto* reader = new (std::nothrow) SNextPDFStatement;
  if (reader == nullptr) RaiseMFUtilException(genExceptionOutOfMemory);
  return reader;
}

void DestroyNextPDFStatementInfo(SNextPDFStatement* reader) { delete reader; }

void OpenStmForNextPDFStatement(SNextPDFStatement* reader, CosObj resources, ASStm stm) {
  reader->data.clear();
  reader->lookAhead.reset();
  reader->data.shrink_to_fit();
  reader->position = 0;
  reader->pendingStart = std::string::npos;
  reader->resources = resources;
  reader->stm = stm;
  if (stm == nullptr) return;
  // Each read lands in a small buffer that stays in the processor's cache
  // and is appended from there: reading into the data's own new room would
  // first clear that room, a pass over every byte of a large stream that
  // the read then overwrites.
  constexpr std::size_t kChunk = 64 << 10;
  const ASUns64 limit = ContentStreamLimit();
  // The reader owns the stream from the call on: a failed load closes it
  // and keeps no data.
  auto close = ScopeGuard([reader] { CloseNextPDFStatementInfo(reader); });
  std::unique_ptr<char[]> chunk(new char[kChunk]);
  for (;;) {
    if (reader->data.size() > limit) ASRaise(ContentErrorStreamTooLarge());
    const ASTArraySize got = ASStmRead(chunk.get(), 1, static_cast<ASTArraySize>(kChunk), stm);
    if (got == 0) break;
    // The string grows by doubling, so loading stays linear in the stream's length.
    reader->data.append(chunk.get(), std::min<std::size_t>(static_cast<std::size_t>(got), kChunk));
  }
  close.Dismiss();
}

void OpenBytesForNextPDFStatement(SNextPDFStatement* reader, const char* bytes, std::size_t size) {
  reader->lookAhead.reset();
  reader->data.assign(bytes, size);
  reader->position = 0;
  reader->pendingStart = std::string::npos;
}

void CloseNextPDFStatementInfo(SNextPDFStatement* reader) {
  reader->lookAhead.reset();
  reader->data.clear();
  reader->data.shrink_to_fit();
  reader->position = 0;
  reader->pendingStart = std::string::npos;
  if (reader->stm != nullptr) {
    ASStm stm = reader->stm;
    reader->stm = nullptr;
    ASStmClose(stm);
  }
}

ASInt32 NextPDFStatement(char* buffer, ASInt32* length, char** verb, SNextPDFStatement* reader, bool raw) {
  const std::size_t statementStart = reader->position;
  *verb = nullptr;
  // A statement found too long for the caller's buffer is kept, so the read
  // with a larger buffer copies it without scanning it again.
  StatementExtent extent;
  if (reader->pendingStart == statementStart && reader->pendingRaw == raw) {
    extent = {reader->pendingEnd, reader->pendingVerb, reader->pendingResult};
  } else {
    extent = ScanStatement(reader, statementStart, raw);
  }
  const std::size_t size = extent.end - statementStart;
  const std::size_t limit = static_cast<std::size_t>(*length > 0 ? *length : 0);
  // At least two bytes of room after the statement: its zero byte and one spare.
  if (size + 2 > limit) {
    reader->pendingStart = statementStart;
    reader->pendingEnd = extent.end;
    reader->pendingVerb = extent.verb;
    reader->pendingResult = extent.result;
    reader->pendingRaw = raw;
    ASRaise(ContentErrorStatementTooLong());
  }
  reader->pendingStart = std::string::npos;
  if (size > 0) std::memcpy(buffer, reader->data.data() + statementStart, size);
  buffer[size] = '\0';
  reader->position = extent.end;
  *length = static_cast<ASInt32>(size);
  if (extent.result == 0) *verb = buffer + extent.verb;
  return extent.result;
}

ASInt32 NextPDFStatementView(SNextPDFStatement* reader, bool raw, std::string_view* statement, std::string_view* op) {
  const std::size_t statementStart = reader->position;
  const StatementExtent extent = ScanStatement(reader, statementStart, raw);
  const std::size_t size = extent.end - statementStart;
  if (size + 2 > static_cast<std::size_t>(kMaxStatementCapacity / 2)) ASRaise(ContentErrorStatementTooLong());
  reader->pendingStart = std::string::npos;
  reader->position = extent.end;
  const std::string_view d = reader->data;
  *statement = d.substr(statementStart, size);
  *op = extent.result == 0 ? d.substr(statementStart + extent.verb, size - extent.verb) : std::string_view();
  return extent.result;
}

ASInt32 NextPDFStatementExt(char** buffer, ASInt32* capacity, ASInt32* length, char** verb, SNextPDFStatement* reader,
                            bool raw) {
  for (;;) {
    *length = *capacity / 2;
    try {
      return NextPDFStatement(*buffer, length, verb, reader, raw);
    } catch (const HostException& e) {
      if (e.code() != ContentErrorStatementTooLong() || *capacity >= kMaxStatementCapacity) throw;
    }
    const ASInt32 grown = *capacity * 2;
    char* bigger = static_cast<char*>(ASmallocWithException(static_cast<ASSize_t>(grown)));
    ASfree(*buffer);
    *buffer = bigger;
    *capacity = grown;
  }
}
