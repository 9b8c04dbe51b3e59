// The contents streamer: a procedure stream that reads the decoded streams
// of a contents array one after another.
#include "core/mfutil/MfContentsStreamer.h"

#include <new>

#include "core/mfutil/MFUtil.h"
#include "core/mfutil/MfFiles.h"

namespace {

constexpr ASInt32 kStreamerOpen = 1234;
constexpr ASInt32 kStreamerClosed = 4321;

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

// Reads up to size bytes: from the open substream; when it has no more, the
// next is opened and one line feed is given between the two, so that one
// call never crosses more than one stream boundary.
ASInt32 ReadProc(char* data, ASInt32 size, void* clientData) {
  auto* s = static_cast<SContentsStreamerInfo*>(clientData);
  if (size <= 0 || s->endOfArray || s->state != kStreamerOpen) return 0;
  ASInt32 got = 0;
  if (s->subStreamOpen) got = static_cast<ASInt32>(ASStmRead(data, 1, static_cast<ASTArraySize>(size), s->subStream));
  if (got >= size) return got;
  // A short read means the substream has no more.
  OpenNextSubStream(s);
  if (s->endOfArray) return got;
  data[got] = '\n';
  return got + 1;
}

}  // namespace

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
  ASStm result = nullptr;
  switch (CosObjGetType(contents)) {
    case CosArray:
      OpenNextSubStream(s);
      result = ASProcStmRdOpen(&ReadProc, s);
      s->procStream = result;
      break;
    case CosStream:
      result = CosStreamOpenStm(contents, cosOpenFiltered);
      break;
    default:
      result = ASMemStmRdOpen("", 0);
      break;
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
