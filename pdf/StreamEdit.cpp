// The content-stream editors. The statements pass through the callback one
// at a time and the output is streamed into a section of the editor's
// temporary file, so memory holds only the input and one statement buffer;
// the page or form is replaced only when a callback reported a change, at the
// end of the run, in one step.
#include "pdf/StreamEdit.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "core/glue/HostGlue.h"
#include "core/mfutil/MFUtil.h"
#include "core/mfutil/MfContentsStreamer.h"
#include "core/mfutil/MfFiles.h"
#include "pdf/CosCopy.h"
#include "pdf/PageContents.h"
#include "pdf/PdfAtoms.h"
#include "pdf/ResourceAccess.h"

namespace {

ASErrorCode gErrReadOnlyStreamEdit = 0;
ASErrorCode gErrReadOnlyPageStreamEdit = 0;

ASErrorCode RegisterReadOnlyError(ASErrorCode* code) {
  return ASRegisterErrorStringOnce(code, "Internal error - attempt to edit read-only stream");
}

// The statement buffer of one run, owned here and replaced by the reader
// when a statement needs a bigger one.
struct StatementBuffer {
  char* bytes = nullptr;
  ASInt32 capacity = 0;
  StatementBuffer()
      : bytes(static_cast<char*>(ASmallocWithException(kStreamEditBufferSize))), capacity(kStreamEditBufferSize) {}
  ~StatementBuffer() { ASfree(bytes); }
  StatementBuffer(const StatementBuffer&) = delete;
  StatementBuffer& operator=(const StatementBuffer&) = delete;
};

using CallStatement =
    std::function<ASBool(char* buffer, ASInt32* length, ASInt32 capacity, char* opText, EPDFVerb verb)>;
using WriteBytes = std::function<void(const char* bytes, ASInt32 length)>;

// The size of the blocks an editor writes its output in.
constexpr std::size_t kWriteBlock = 64 * 1024;

// The editing loop over a loaded reader: every statement goes to the
// callback; its answer decides what is written. Answers whether any call
// reported a change.
bool EditStatements(SNextPDFStatement* reader, ASBool* raw, bool readOnly, ASErrorCode readOnlyError,
                    const CallStatement& call, const WriteBytes& write) {
  StatementBuffer buffer;
  bool changed = false;
  *raw = false;
  for (;;) {
    ASInt32 length = 0;
    char* verb = nullptr;
    if (NextPDFStatementExt(&buffer.bytes, &buffer.capacity, &length, &verb, reader, *raw) != 0) break;
    if (*raw) {
      if (std::strcmp(verb, "EI") == 0) *raw = false;
    } else if (std::strcmp(verb, "ID") == 0) {
      *raw = true;
    }
    // The callback gets the operator where it stands in the buffer, so the
    // operands run from the buffer's start up to it; the code is worked out
    // once, so a call repeated for the same statement gets the same code
    // even after the callback rewrote the buffer.
    char* opText = verb;
    const EPDFVerb code = ClassifyPDFVerb(opText);
    for (;;) {
      const bool reported = call(buffer.bytes, &length, buffer.capacity, opText, code) != 0;
      if (reported) {
        if (readOnly) ASRaise(readOnlyError);
        changed = true;
      } else if (readOnly) {
        break;
      }
      if (length >= 0) {
        write(buffer.bytes, std::min(length, buffer.capacity));
        break;
      }
      // A negative length writes a piece and asks again for the same
      // statement; the callback sees the length as it left it.
      write(buffer.bytes, length == INT32_MIN ? buffer.capacity : std::min(-length, buffer.capacity));
    }
  }
  return changed;
}

struct StmCloser {
  void operator()(_t_ASStm* stm) const { ASStmClose(stm); }
};
using StmPtr = std::unique_ptr<_t_ASStm, StmCloser>;

// What one run reads: the page's contents or a form's stream, with its resources.
struct RunInput {
  ContentsStreamerPtr streamer;
  StmPtr stm;
  CosObj resources{};
};

RunInput OpenPageInput(PDPage page) {
  InitGlobalAtomTable();
  RunInput in;
  in.streamer.reset(NewContentsStreamer());
  const CosObj contents = CosDictGet(PDPageGetCosObj(page), atom.Contents);
  in.stm.reset(ContentsStreamerMakeStm(in.streamer.get(), contents));
  in.resources = PDPageGetCosResources(page);
  return in;
}

RunInput OpenFormInput(CosObj form) {
  InitGlobalAtomTable();
  RunInput in;
  in.streamer.reset(NewContentsStreamer());
  in.stm.reset(ContentsStreamerMakeStm(in.streamer.get(), form));
  in.resources = OwnResources(form);
  return in;
}

// One run of either editor kind: reads the input, passes the statements
// through the callback, and answers the new stream (null object when nothing
// changed).
template <class Editor>
CosObj RunEditor(Editor* editor, RunInput input, CosDoc cosDoc, ASErrorCode readOnlyError, const CallStatement& call) {
  const bool readOnly = editor->tempFile == nullptr;
  editor->changed = false;
  if (!readOnly) StartTempStream(editor->tempFile);
  // Ends the section of the temporary file once, on every way out of the reading.
  struct EndSection {
    Editor* editor;
    bool done = false;
    void End() {
      if (done) return;
      done = true;
      editor->reader = nullptr;
      if (editor->tempFile != nullptr) EndTempStream(editor->tempFile);
    }
    ~EndSection() { End(); }
  } endSection{editor};
  {
    NextPDFStatementPtr reader(CreateNextPDFStatementInfo());
    editor->reader = reader.get();
    // The reader owns the stream once it is open and closes it with itself.
    OpenStmForNextPDFStatement(reader.get(), input.resources, input.stm.release());
    struct CloseReader {
      SNextPDFStatement* reader;
      ~CloseReader() { CloseNextPDFStatementInfo(reader); }
    } closeReader{reader.get()};
    ASFile file = readOnly ? nullptr : TempStreamGetASFile(editor->tempFile);
    // The statements go to the file in blocks: a write of its own for every
    // statement made the system calls most of the time of a large edit.
    // The block never grows: a statement that does not fit goes after it,
    // one larger than a block on its own.
    std::string block;
    if (file != nullptr) block.reserve(kWriteBlock);
    const auto flush = [file, &block] {
      if (!block.empty()) ASFileWriteWithException(file, block.data(), static_cast<ASTArraySize>(block.size()));
      block.clear();
    };
    const WriteBytes write = [file, &block, &flush](const char* bytes, ASInt32 length) {
      if (file == nullptr || length <= 0) return;
      const auto size = static_cast<std::size_t>(length);
      if (block.size() + size > kWriteBlock) flush();
      if (size >= kWriteBlock) ASFileWriteWithException(file, bytes, length);
      else block.append(bytes, size);
    };
    editor->changed = EditStatements(reader.get(), &editor->raw, readOnly, readOnlyError, call, write);
    if (file != nullptr) flush();
  }
  input.streamer.reset();
  endSection.End();
  if (!editor->changed) return CosObj{};
  ASFile file = TempStreamGetASFile(editor->tempFile);
  // The section written becomes a new indirect stream, unchanged and unfiltered.
  ASFileSetPos(file, TempStreamStartPos(editor->tempFile));
  ASStm section = ASFileStmRdOpen(file, 0);
  struct CloseSection {
    ASStm stm;
    ~CloseSection() { ASStmClose(stm); }
  } closeSection{section};
  const ASInt64 length = TempStreamLength(editor->tempFile);
  if (length > 0x7FFFFFFF) RaiseMFUtilException(genExceptionCantWrite);
  return CosNewStream(cosDoc, true, section, kCosStreamCurrentPos, false, CosNewNull(), CosNewNull(),
                      static_cast<ASInt32>(length));
}

ASBool CopyFormEntry(CosObj key, CosObj value, void* clientData) {
  const CosObj target = *static_cast<const CosObj*>(clientData);
  const ASAtom name = CosNameValue(key);
  // The keys that describe the old encoding and size stay behind.
  for (const char* skipped : {"Length", "Filter", "DecodeParms", "F", "FFilter", "FDecodeParms", "XUID"})
    if (name == ASAtomFromString(skipped)) return true;
  CosDictPut(target, name, CopyObjIfDirect(value));
  return true;
}

// Every entry of the old form's dictionary goes into the new stream's
// dictionary, copied when direct, except the encoding and size keys.
void CopyFormDictionaryForEditedStream(CosObj oldForm, CosObj newForm) {
  CosObj target = CosStreamDict(newForm);
  CosObjEnum(CosStreamDict(oldForm), &CopyFormEntry, &target);
}

// A new editor of either kind; a writing editor gets its temporary file.
template <class Editor>
Editor* NewEditor(bool readOnly) {
  std::unique_ptr<Editor> editor(new (std::nothrow) Editor);
  if (editor == nullptr) RaiseMFUtilException(genExceptionOutOfMemory);
  if (!readOnly) editor->tempFile = NewTempFile();
  return editor.release();
}

template <class Editor>
void DestroyEditor(Editor* editor) {
  if (editor == nullptr) return;
  if (editor->tempFile != nullptr) DestroyTempFile(editor->tempFile);
  delete editor;
}

}  // namespace

ASErrorCode StreamEditErrorReadOnly() { return RegisterReadOnlyError(&gErrReadOnlyStreamEdit); }

SStreamEditInfo* NewStreamEditInfo(bool readOnly) { return NewEditor<SStreamEditInfo>(readOnly); }
void DestroyStreamEditInfo(SStreamEditInfo* editor) { DestroyEditor(editor); }
SPageStreamEditInfo* NewPageStreamEditInfo(bool readOnly) { return NewEditor<SPageStreamEditInfo>(readOnly); }
void DestroyPageStreamEditInfo(SPageStreamEditInfo* editor) { DestroyEditor(editor); }

ASBool StreamEdit(SStreamEditInfo* editor, PDPage page, StreamEditProc proc, void* data) {
  const ASErrorCode readOnlyError = RegisterReadOnlyError(&gErrReadOnlyStreamEdit);
  editor->proc = proc;
  editor->data = data;
  editor->page = page;
  const CallStatement call = [&](char* buffer, ASInt32* length, ASInt32 capacity, char* opText, EPDFVerb) {
    return proc(data, page, buffer, length, capacity, opText);
  };
  const CosObj stream = RunEditor(editor, OpenPageInput(page), PDDocGetCosDoc(PDPageGetDoc(page)), readOnlyError, call);
  if (stream.id == 0) return false;
  InstallEditedPageContents(page, stream);
  return true;
}

ASBool PageStreamEdit(SPageStreamEditInfo* editor, PDPage page, CosObj* form, PageStreamEditProc proc, void* data) {
  const ASErrorCode readOnlyError = RegisterReadOnlyError(&gErrReadOnlyPageStreamEdit);
  if (page == nullptr && (form == nullptr || CosObjGetType(*form) != CosStream)) return false;
  editor->proc = proc;
  editor->data = data;
  editor->page = page;
  const CallStatement call = [&](char* buffer, ASInt32* length, ASInt32 capacity, char* opText, EPDFVerb verb) {
    return proc(data, page, buffer, length, capacity, opText, verb);
  };
  if (page != nullptr) {
    const CosObj stream =
        RunEditor(editor, OpenPageInput(page), PDDocGetCosDoc(PDPageGetDoc(page)), readOnlyError, call);
    if (stream.id == 0) return false;
    InstallEditedPageContents(page, stream);
    return true;
  }
  const CosObj stream = RunEditor(editor, OpenFormInput(*form), CosObjGetDoc(*form), readOnlyError, call);
  if (stream.id == 0) return false;
  CopyFormDictionaryForEditedStream(*form, stream);
  *form = stream;
  return true;
}

bool EditContentBytes(const std::string& content, PageStreamEditProc proc, void* data, bool readOnly,
                      std::string* out) {
  NextPDFStatementPtr reader(CreateNextPDFStatementInfo());
  OpenBytesForNextPDFStatement(reader.get(), content.data(), content.size());
  ASBool raw = false;
  std::string collected;
  const CallStatement call = [&](char* buffer, ASInt32* length, ASInt32 capacity, char* opText, EPDFVerb verb) {
    return proc(data, nullptr, buffer, length, capacity, opText, verb);
  };
  const WriteBytes write = [&](const char* bytes, ASInt32 length) {
    if (length > 0) collected.append(bytes, static_cast<std::size_t>(length));
  };
  const bool changed =
      EditStatements(reader.get(), &raw, readOnly, RegisterReadOnlyError(&gErrReadOnlyPageStreamEdit), call, write);
  if (out != nullptr && !readOnly) *out = std::move(collected);
  return changed;
}
