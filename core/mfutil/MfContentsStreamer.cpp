// The contents streamer: a procedure stream that reads the decoded streams
// of a contents array one after another.
#include "core/mfutil/MfContentsStreamer.h"

#include <new>

#include "core/glue/HostGlue.h"
#include "core/mfutil/MFUtil.h"
#include "core/mfutil/MfFiles.h"

namespace {

constexpr ASInt32 kStreamerOpen = 1234;
constexpr ASInt32 kStreamerClosed = 4321;

ASUns64 gContentStreamLimit = kDefaultContentStreamLimit;

void CloseSubStream(SContentsStreamerInfo* s) {
  if (s->subStreamOpen) {
    s->subStreamOpen = false;
    SafeASStmClose(&s->subStream);
  }
}

// Closes the open substream and opens the next stream element, or marks the
// end of the array.
void OpenNextSubStream(SContentsStreamerInfo* s) {
  CloseSubStream(s);
  const ASInt32 length = static_cast<ASInt32>(CosArrayLength(s->contents));
  for (;;) {
    ++s->index;
    if (s->index >= length) {
      s->endOfArray = true;
      return;
    }
    const CosObj element = CosArrayGet(s->contents, static_cast<ASTArraySize>(s->index));
    if (CosObjGetType(element) != CosStream) continue;
    s->subStream = CosStreamOpenStm(element, cosOpenFiltered);
    s->subStreamOpen = true;
    return;
  }
}

// Counts what a read hands out and refuses content beyond the limit.
ASInt32 Deliver(SContentsStreamerInfo* s, ASInt32 got) {
  s->delivered += static_cast<ASUns64>(got);
  if (s->delivered > gContentStreamLimit) ASRaise(ContentErrorStreamTooLarge());
  return got;
}

// Reads up to size bytes: from the open substream; when it has no more, the
// next is opened and one line feed is given between the two, so that one
// call never crosses more than one stream boundary.
ASInt32 ReadProc(char* data, ASInt32 size, void* clientData) {
  auto* s = static_cast<SContentsStreamerInfo*>(clientData);
  if (size <= 0 || s->endOfArray || s->state != kStreamerOpen) return 0;
  ASInt32 got = 0;
  if (s->subStreamOpen) got = static_cast<ASInt32>(ASStmRead(data, 1, static_cast<ASTArraySize>(size), s->subStream));
  if (got >= size) return Deliver(s, got);
  // A short read means the substream has no more.
  OpenNextSubStream(s);
  if (s->endOfArray) return Deliver(s, got);
  data[got] = '\n';
  return Deliver(s, got + 1);
}

// The single-stream form: the stream's bytes, counted.
ASInt32 ReadOneProc(char* data, ASInt32 size, void* clientData) {
  auto* s = static_cast<SContentsStreamerInfo*>(clientData);
  if (size <= 0 || !s->subStreamOpen || s->state != kStreamerOpen) return 0;
  return Deliver(s, static_cast<ASInt32>(ASStmRead(data, 1, static_cast<ASTArraySize>(size), s->subStream)));
}

}  // namespace

void SetContentStreamLimit(ASUns64 bytes) { gContentStreamLimit = bytes == 0 ? kDefaultContentStreamLimit : bytes; }

ASUns64 ContentStreamLimit() { return gContentStreamLimit; }

ASErrorCode ContentErrorStreamTooLarge() {
  static ASErrorCode code = 0;
  if (code == 0) code = ASRegisterErrorStringUTF8(ErrAlways, "<MREF:content.error.streamtoolarge>");
  return code;
}

SContentsStreamerInfo* NewContentsStreamer() {
  auto* s = new (std::nothrow) SContentsStreamerInfo;
  if (s == nullptr) RaiseMFUtilException(genExceptionOutOfMemory);
  return s;
}

ASStm ContentsStreamerMakeStm(SContentsStreamerInfo* s, CosObj contents) {
  ContentsStreamerCloseStm(s);
  s->contents = contents;
  s->index = -1;
  s->endOfArray = false;
  s->delivered = 0;
  ASStm result = nullptr;
  switch (CosObjGetType(contents)) {
    case CosArray:
      OpenNextSubStream(s);
      result = ASProcStmRdOpen(&ReadProc, s);
      s->procStream = result;
      break;
    case CosStream:
      s->subStream = CosStreamOpenStm(contents, cosOpenFiltered);
      s->subStreamOpen = true;
      result = ASProcStmRdOpen(&ReadOneProc, s);
      s->procStream = result;
      break;
    default: result = ASMemStmRdOpen("", 0); break;
  }
  s->state = kStreamerOpen;
  return result;
}

void ContentsStreamerCloseStm(SContentsStreamerInfo* s) {
  if (s->state == kStreamerOpen) {
    s->state = kStreamerClosed;
    CloseSubStream(s);
    s->procStream = nullptr;  // the caller closes the stream it was given
  }
}

void DestroyContentsStreamer(SContentsStreamerInfo* s) {
  if (s == nullptr) return;
  ContentsStreamerCloseStm(s);
  delete s;
}
