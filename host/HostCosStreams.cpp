// Cos streams over qpdf: new streams from host streams (encoded through
// their filter when asked), stream dictionaries, and reading a stream's data
// decoded or still encoded.
//
// qpdf decrypts stream data as it reads it and has no call for the bytes as
// stored in an encrypted file, so the raw mode answers the decrypted,
// still-encoded bytes, the same as the unfiltered mode.
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "HostDocument.h"

namespace zvhost {

std::size_t& DecodedStreamLimit() {
  static std::size_t limit = kDefaultDecodedStreamLimit;
  return limit;
}

namespace {

QPDFObjectHandle StreamOf(CosObj stream) {
  QPDFObjectHandle h = CosHandle(stream);
  if (!h.isStream()) RaiseHost(ErrSysCos, cosErrExpectedType);
  return h;
}

bool IsFlate(QPDFObjectHandle filter) {
  if (filter.isName()) return filter.getName() == "/FlateDecode" || filter.getName() == "/Fl";
  if (filter.isArray() && filter.getArrayNItems() == 1) return IsFlate(filter.getArrayItem(0));
  return false;
}

// One compressor kept for the process: setting up zlib's state (a few hundred
// KiB) for every new stream cost more than compressing a sheet's content.
// Content streams compress at zlib's fastest level: several times faster
// than its default and only some 6 % larger on typeset pages.
struct Deflater {
  z_stream z{};
  bool ready = false;
  ~Deflater() {
    if (ready) deflateEnd(&z);
  }
};

struct BoundaryInflater {
  z_stream z{};
  bool ready = false;
  ~BoundaryInflater() {
    if (ready) inflateEnd(&z);
  }
};

}  // namespace

// qpdf reads a stream's data in 10,240-byte pieces and inflates each into a
// 65,536-byte buffer. When a piece is used up just as the buffer fills, its
// next call to zlib has nothing to do and it warns "input stream is complete
// but output may still be valid" about sound data, so `qpdf --check` fails on
// the file. The data is retraced the way qpdf reads it.
bool MeetsQpdfReadBoundary(const std::string& compressed, std::size_t decodedSize) {
  constexpr std::size_t kPiece = 10240;
  constexpr uInt kBuffer = 65536;
  if (compressed.size() <= kPiece || decodedSize < kBuffer) return false;
  static BoundaryInflater d;
  if (!d.ready) {
    if (inflateInit(&d.z) != Z_OK) return false;
    d.ready = true;
  } else if (inflateReset(&d.z) != Z_OK) {
    return false;
  }
  static std::vector<Bytef> buffer(kBuffer);
  d.z.next_out = buffer.data();
  d.z.avail_out = kBuffer;
  for (std::size_t at = 0; at < compressed.size(); at += kPiece) {
    d.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + at));
    d.z.avail_in = static_cast<uInt>(std::min(kPiece, compressed.size() - at));
    for (;;) {
      const int err = inflate(&d.z, Z_SYNC_FLUSH);
      if (err == Z_BUF_ERROR) return true;
      if (err != Z_OK && err != Z_STREAM_END) return false;
      const bool pieceDone = err == Z_STREAM_END || (d.z.avail_in == 0 && d.z.avail_out > 0);
      d.z.next_out = buffer.data();
      d.z.avail_out = kBuffer;
      if (err == Z_STREAM_END) return false;
      if (pieceDone) break;
    }
  }
  return false;
}

namespace {

std::string Deflate(std::string_view data) {
  static Deflater d;
  if (!d.ready) {
    if (deflateInit(&d.z, Z_BEST_SPEED) != Z_OK) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
    d.ready = true;
  } else if (deflateReset(&d.z) != Z_OK) {
    ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  }
  std::string out(deflateBound(&d.z, static_cast<uLong>(data.size())), '\0');
  d.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  d.z.avail_in = static_cast<uInt>(data.size());
  d.z.next_out = reinterpret_cast<Bytef*>(out.data());
  d.z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&d.z, Z_FINISH) != Z_STREAM_END) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  out.resize(d.z.total_out);
  // Another level lays the data out differently; the first that misses the
  // boundary is kept (rare: about one stream in a thousand over 10 KiB).
  for (int level = 2; level <= Z_BEST_COMPRESSION && MeetsQpdfReadBoundary(out, data.size()); ++level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string again(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(again.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), level) != Z_OK)
      break;
    again.resize(size);
    out = std::move(again);
  }
  return out;
}

// True when Flate data needs no decoding beyond inflating: no parameters, or
// no predictor in them.
bool IsPlainFlate(QPDFObjectHandle parms) {
  if (parms.isArray()) parms = parms.getArrayNItems() == 1 ? parms.getArrayItem(0) : QPDFObjectHandle::newNull();
  if (parms.isNull()) return true;
  if (!parms.isDictionary()) return false;
  QPDFObjectHandle predictor = parms.getKey("/Predictor");
  return predictor.isNull() || (predictor.isInteger() && predictor.getIntValue() == 1);
}

// A read stream that inflates the compressed bytes as they are read, so that
// a stream's decoded data is never held whole (a few megabytes may inflate to
// gigabytes). The first bytes are inflated at once, so data that is not Flate
// at all is refused when the stream is opened; damage further on ends the
// data where it is, and data after the end of the compressed stream is
// ignored, both as qpdf does.
ASStm NewInflateStream(std::string compressed) {
  struct Inflater {
    std::string in;
    z_stream z{};
    bool ready = false;
    bool done = false;
    std::unique_ptr<char[]> head;  // inflated at opening (not zeroed first), served first
    std::size_t headSize = 0;
    std::size_t headPos = 0;
    ~Inflater() {
      if (ready) inflateEnd(&z);
    }
    std::size_t Inflate(char* out, std::size_t n) {
      if (done || n == 0) return 0;
      if (z.total_out > DecodedStreamLimit()) RaiseHost(ErrSysCos, cosErrStreamTooLarge);
      n = std::min<std::size_t>(n, DecodedStreamLimit() - z.total_out + 1);
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
      const uInt asked = z.avail_out;
      while (z.avail_out == asked) {
        const int r = inflate(&z, Z_NO_FLUSH);
        if (r == Z_STREAM_END || (r == Z_BUF_ERROR && z.avail_in == 0)) {
          done = true;  // the end, or data cut short: what there is stands
          break;
        }
        if (r != Z_OK) {
          done = true;
          if (z.total_out == 0) RaiseHost(ErrSysCos, cosErrReadError);
          break;
        }
      }
      return asked - z.avail_out;
    }
  };
  auto state = std::make_shared<Inflater>();
  state->in = std::move(compressed);
  if (inflateInit(&state->z) != Z_OK) RaiseHost(ErrSysNone, genErrNoMemory);
  state->ready = true;
  state->z.next_in = reinterpret_cast<Bytef*>(state->in.data());
  state->z.avail_in = static_cast<uInt>(std::min<std::size_t>(state->in.size(), 0xFFFFFFFFu));
  constexpr std::size_t kHead = 16384;
  state->head = std::make_unique_for_overwrite<char[]>(kHead);
  state->headSize = state->Inflate(state->head.get(), kHead);
  return NewPullStream([state](char* out, std::size_t n) -> std::size_t {
    Inflater& f = *state;
    if (f.headPos < f.headSize) {
      const std::size_t k = std::min(n, f.headSize - f.headPos);
      std::memcpy(out, f.head.get() + f.headPos, k);
      f.headPos += k;
      if (f.headPos == f.headSize) {
        f.head.reset();
        f.headSize = f.headPos = 0;
      }
      return k;
    }
    return f.Inflate(out, n);
  });
}

// Decodes the stream's data through all its filters with qpdf and serves it
// as a read stream. qpdf pushes the whole output at once, so the output is
// counted as it is produced and the decoding stops at the limit: a chain
// bomb (LZW, RunLength, ASCIIHex... of a few kilobytes) is refused after at
// most the limit's bytes, which are kept in blocks (no copy of the whole).
constexpr std::size_t kBlock = std::size_t{1} << 20;

ASStm NewDecodedStream(QPDFObjectHandle h) {
  class Counted : public Pipeline {
   public:
    Counted() : Pipeline("decoded", nullptr) {}
    void write(const unsigned char* data, size_t len) override {
      if (len > DecodedStreamLimit() - std::min(DecodedStreamLimit(), size)) {
        tooLarge = true;
        throw std::length_error("decoded stream too large");
      }
      size += len;
      while (len > 0) {
        if (blocks.empty() || blocks.back().size() == kBlock) {
          blocks.emplace_back();
          blocks.back().reserve(kBlock);
        }
        std::string& block = blocks.back();
        const std::size_t n = std::min(len, kBlock - block.size());
        block.append(reinterpret_cast<const char*>(data), n);
        data += n;
        len -= n;
      }
    }
    void finish() override {}
    std::deque<std::string> blocks;
    std::size_t size = 0;
    bool tooLarge = false;
  };
  auto sink = std::make_shared<Counted>();
  bool ok = false;
  try {
    ok = h.pipeStreamData(sink.get(), 0, qpdf_dl_all, true, false);
  } catch (const std::exception&) {
    ok = false;
  }
  if (sink->tooLarge) RaiseHost(ErrSysCos, cosErrStreamTooLarge);
  if (!ok) RaiseHost(ErrSysCos, cosErrReadError);
  return NewPullStream([sink, at = std::size_t{0}](char* out, std::size_t n) mutable -> std::size_t {
    std::size_t done = 0;
    while (done < n && !sink->blocks.empty()) {
      std::string& block = sink->blocks.front();
      const std::size_t k = std::min(n - done, block.size() - at);
      std::memcpy(out + done, block.data() + at, k);
      done += k;
      at += k;
      if (at == block.size()) {
        sink->blocks.pop_front();  // served blocks are freed as reading goes on
        at = 0;
      }
    }
    return done;
  });
}

}  // namespace

CosObj CosNewStream(CosDoc cosDoc, ASBool indirect, ASStm stm, ASInt32 sourceStart, ASBool sourceIsEncoded,
                    CosObj attributesDict, CosObj encodeParms, ASInt32 sourceLength) {
  _t_CosDoc* doc = CheckCosDoc(cosDoc);
  // Streams are always indirect in PDF; the indirect flag is accepted as given.
  (void)indirect;
  // Bytes in memory are taken where they are; other streams are read.
  std::string read;
  std::string_view data;
  if (stm != nullptr && !ReadStreamInPlace(stm, sourceStart, sourceLength, &data)) {
    read = ReadStream(stm, sourceStart, sourceLength);
    data = read;
  }
  QPDFObjectHandle attributes;
  if (attributesDict.id != 0) {
    _t_CosDoc* attrDoc = nullptr;
    CosEntry& entry = CosEntryOf(attributesDict, &attrDoc);
    if (attrDoc != doc) RaiseHost(ErrSysCos, cosErrDocMismatch);
    if (!entry.handle.isDictionary()) RaiseHost(ErrSysCos, cosErrExpectedType);
    attributes = entry.handle;
  } else {
    attributes = QPDFObjectHandle::newDictionary();
  }
  return GuardQpdf(ErrSysCos, cosErrReadError, [&] {
    QPDFObjectHandle filter = DictValue(attributes, "/Filter");
    QPDFObjectHandle parms = DictValue(attributes, "/DecodeParms");
    if (!sourceIsEncoded && !filter.isNull()) {
      if (!IsFlate(filter)) RaiseHost(ErrSysCos, cosErrBadFilter);
      read = Deflate(data);
      data = read;
    }
    (void)encodeParms;  // the host's Flate encoder takes no parameters
    // The data is copied once, into the buffer the stream keeps.
    auto buffer = std::make_shared<Buffer>(data.size());
    if (!data.empty()) std::memcpy(buffer->getBuffer(), data.data(), data.size());
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(doc->qpdf.get());
    // The attributes dictionary becomes the stream's dictionary itself, so
    // that CosStreamDict answers the very object the caller passed.
    attributes.removeKey("/Length");
    stream.replaceDict(attributes);
    stream.replaceStreamData(buffer, filter, parms);
    if (attributesDict.id != 0) doc->objects[attributesDict.id].contained = true;
    CosMarkDirty(doc);
    return CosWrap(doc, stream, false);
  });
}

CosObj CosStreamDict(CosObj stream) {
  _t_CosDoc* doc = nullptr;
  CosEntryOf(stream, &doc);
  return CosWrap(doc, StreamOf(stream).getDict(), true);
}

ASStm CosStreamOpenStm(CosObj stream, CosStreamOpenMode mode) {
  QPDFObjectHandle h = StreamOf(stream);
  std::string raw = GuardQpdf(ErrSysCos, cosErrReadError, [&] {
    std::shared_ptr<Buffer> buffer = h.getRawStreamData();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  });
  if (mode != cosOpenFiltered) return NewStringStream(std::move(raw));
  QPDFObjectHandle dict = h.getDict();
  QPDFObjectHandle filter = DictValue(dict, "/Filter");
  if (filter.isNull() || (filter.isArray() && filter.getArrayNItems() == 0)) return NewStringStream(std::move(raw));
  if (IsFlate(filter) && IsPlainFlate(DictValue(dict, "/DecodeParms"))) return NewInflateStream(std::move(raw));
  // Other filters and chains are decoded by qpdf, up to the same limit.
  return NewDecodedStream(h);
}

ASInt32 CosStreamLength(CosObj stream) {
  QPDFObjectHandle h = StreamOf(stream);
  return GuardQpdf(ErrSysCos, cosErrReadError, [&] {
    QPDFObjectHandle length = DictValue(h.getDict(), "/Length");
    if (length.isInteger() && length.getIntValue() >= 0 && length.getIntValue() <= 0x7FFFFFFF)
      return static_cast<ASInt32>(length.getIntValue());
    return static_cast<ASInt32>(h.getRawStreamData()->getSize());
  });
}

}  // namespace zvhost
