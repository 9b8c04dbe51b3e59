// Content-stream editors: a page's contents (or a form XObject's stream) are
// cut into statements by the statement reader, each statement is handed to a
// callback that may leave it, change it, drop it or add text around it, and,
// when any callback reported a change, the collected text becomes the new
// contents (one unfiltered stream) in one step at the end of the run.
//
// Two editors exist side by side: SStreamEditInfo edits page contents; its
// sibling SPageStreamEditInfo edits a page or a form XObject and also hands
// the callback the operator's code. A read-only editor only reads (it has no
// temporary file); a callback that reports a change to it raises
// "Internal error - attempt to edit read-only stream".
//
// The callback gets the statement in a writable buffer of `capacity` bytes
// that the reader filled at most half, so it may rewrite the statement in
// place; opText points at the operator in that buffer (zero-terminated), so
// the operands are the bytes before it. On return, *length >= 0 writes that many bytes of the buffer (0 drops
// the statement); a negative *length writes the first -*length bytes and
// calls the callback again for the same statement, with *length as the
// callback left it (so a negative length on entry marks a repeated call).
#pragma once

#include <memory>
#include <string>

#include "host/api/HostCalls.h"
#include "pdf/ContentTokens.h"
#include "pdf/StatementReader.h"

struct SGenFileInfo;

using StreamEditProc = ASBool (*)(void* data, PDPage page, char* buffer, ASInt32* length, ASInt32 capacity,
                                  char* opText);
using PageStreamEditProc = ASBool (*)(void* data, PDPage page, char* buffer, ASInt32* length, ASInt32 capacity,
                                      char* opText, EPDFVerb verb);

// The size of the statement buffer an editor run starts with.
inline constexpr ASInt32 kStreamEditBufferSize = 60000;

struct SStreamEditInfo {
  SGenFileInfo* tempFile = nullptr;  // collects the output; null when read-only
  ASBool changed = false;
  ASBool raw = false;  // between an ID and an EI statement
  SNextPDFStatement* reader = nullptr;
  PDPage page = nullptr;
  StreamEditProc proc = nullptr;
  void* data = nullptr;
};

struct SPageStreamEditInfo {
  SGenFileInfo* tempFile = nullptr;
  ASBool changed = false;
  ASBool raw = false;
  SNextPDFStatement* reader = nullptr;
  PDPage page = nullptr;
  PageStreamEditProc proc = nullptr;
  void* data = nullptr;
};

// A new editor; a writing editor makes its temporary file (raising when it
// cannot). The caller owns it and destroys it with the matching Destroy.
SStreamEditInfo* NewStreamEditInfo(bool readOnly);
void DestroyStreamEditInfo(SStreamEditInfo* editor);
SPageStreamEditInfo* NewPageStreamEditInfo(bool readOnly);
void DestroyPageStreamEditInfo(SPageStreamEditInfo* editor);

struct StreamEditInfoDeleter {
  void operator()(SStreamEditInfo* e) const { DestroyStreamEditInfo(e); }
};
struct PageStreamEditInfoDeleter {
  void operator()(SPageStreamEditInfo* e) const { DestroyPageStreamEditInfo(e); }
};
using StreamEditInfoPtr = std::unique_ptr<SStreamEditInfo, StreamEditInfoDeleter>;
using PageStreamEditInfoPtr = std::unique_ptr<SPageStreamEditInfo, PageStreamEditInfoDeleter>;

// Runs the callback over every statement of the page's contents; true when
// the contents were changed and replaced. Errors pass on; the page then keeps
// its old contents.
ASBool StreamEdit(SStreamEditInfo* editor, PDPage page, StreamEditProc proc, void* data);

// As StreamEdit for a page; with no page, edits the form XObject stream that
// *form names and, on a change, sets *form to the new stream (the old stream
// stays where it was; the caller puts the new one in its place). With
// neither, nothing is read and the result is false.
ASBool PageStreamEdit(SPageStreamEditInfo* editor, PDPage page, CosObj* form, PageStreamEditProc proc, void* data);

// The editing loop over content bytes already in memory, without a page:
// true when a callback reported a change; the output goes to *out unless
// readOnly. Used by the editors above, and directly where the bytes are at
// hand.
bool EditContentBytes(const std::string& content, PageStreamEditProc proc, void* data, bool readOnly, std::string* out);

// The error raised when a read-only editor's callback reports a change.
ASErrorCode StreamEditErrorReadOnly();
