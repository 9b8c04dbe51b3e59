// Cos streams over qpdf: new streams from host streams (encoded through
// their filter when asked), stream dictionaries, and reading a stream's data
// decoded or still encoded.
//
// qpdf decrypts stream data as it reads it and has no call for the bytes as
// stored in an encrypted file, so the raw mode answers the decrypted,
// still-encoded bytes, the same as the unfiltered mode.
#include <zlib.h>

#include "HostDocument.h"

namespace zvhost {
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

std::string Deflate(const std::string& data) {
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
  return out;
}

}  // namespace

CosObj CosNewStream(CosDoc cosDoc, ASBool indirect, ASStm stm, ASInt32 sourceStart, ASBool sourceIsEncoded,
                    CosObj attributesDict, CosObj encodeParms, ASInt32 sourceLength) {
  _t_CosDoc* doc = CheckCosDoc(cosDoc);
  // Streams are always indirect in PDF; the indirect flag is accepted as given.
  (void)indirect;
  std::string data = stm ? ReadStream(stm, sourceStart, sourceLength) : std::string();
  QPDFObjectHandle attributes = QPDFObjectHandle::newDictionary();
  if (attributesDict.id != 0) {
    _t_CosDoc* attrDoc = nullptr;
    CosEntry& entry = CosEntryOf(attributesDict, &attrDoc);
    if (attrDoc != doc) RaiseHost(ErrSysCos, cosErrDocMismatch);
    if (!entry.handle.isDictionary()) RaiseHost(ErrSysCos, cosErrExpectedType);
    attributes = entry.handle;
  }
  return GuardQpdf(ErrSysCos, cosErrReadError, [&] {
    QPDFObjectHandle filter = attributes.getKey("/Filter");
    QPDFObjectHandle parms = attributes.getKey("/DecodeParms");
    if (!sourceIsEncoded && !filter.isNull()) {
      if (!IsFlate(filter)) RaiseHost(ErrSysCos, cosErrBadFilter);
      data = Deflate(data);
    }
    (void)encodeParms;  // the host's Flate encoder takes no parameters
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(doc->qpdf.get(), data);
    // The attributes dictionary becomes the stream's dictionary itself, so
    // that CosStreamDict answers the very object the caller passed.
    attributes.removeKey("/Length");
    stream.replaceDict(attributes);
    stream.replaceStreamData(data, filter, parms);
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
  std::string data = GuardQpdf(ErrSysCos, cosErrReadError, [&] {
    std::shared_ptr<Buffer> buffer =
        mode == cosOpenFiltered ? h.getStreamData(qpdf_dl_all) : h.getRawStreamData();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  });
  return NewStringStream(std::move(data));
}

ASInt32 CosStreamLength(CosObj stream) {
  QPDFObjectHandle h = StreamOf(stream);
  return GuardQpdf(ErrSysCos, cosErrReadError, [&] {
    QPDFObjectHandle length = h.getDict().getKey("/Length");
    if (length.isInteger() && length.getIntValue() >= 0 && length.getIntValue() <= 0x7FFFFFFF)
      return static_cast<ASInt32>(length.getIntValue());
    return static_cast<ASInt32>(h.getRawStreamData()->getSize());
  });
}

}  // namespace zvhost
