// PD documents over qpdf: open (with repair), create, save, close, and the
// document's properties (flags, permissions, version, ID, Info entries).
//
// The host keeps the needs-save flag and the Cos dirty mark itself. A save
// to the default file system goes through SaveFileSafely: the target always
// holds the old or the new complete file, and a failed save raises the file
// error that says why (read-only, permission, folder missing, disk full). Encryption is always preserved: a document
// that was opened encrypted is written encrypted with the same settings.
#include <memory>
#include <unistd.h>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "HostDocument.h"
#include "HostPageSweep.h"
#include "HostView.h"

namespace zvhost {
namespace {

struct DocRegistry {
  ASUns32 nextSerial = 1;
  std::unordered_map<ASUns32, _t_PDDoc*> bySerial;
  std::vector<_t_PDDoc*> inOrder;
  // Set when the program ends: records of documents closed from then on are
  // kept here, unfreed, for the end of the process (HostLeaveClosedDocsToExit).
  bool leaveToExit = false;
  std::vector<_t_PDDoc*> leftToExit;
};

DocRegistry& Docs() {
  static DocRegistry registry;
  return registry;
}

std::unique_ptr<QPDF> NewQpdf() {
  auto q = std::make_unique<QPDF>();
  q->setSuppressWarnings(true);
  return q;
}

// True when the page tree names one page object more than once. Such a tree
// is damaged: the PDF library would make a copy of the page for every
// further mention, so a small file naming one page 200,000 times opened as
// 200,000 pages (and gigabytes of work for the commands). Nodes already seen
// are not walked again (a tree that loops is the library's to report).
bool PageTreeRepeatsAPage(QPDFObjectHandle pages) {
  std::set<QPDFObjGen> seenNodes, seenPages;
  std::vector<QPDFObjectHandle> work{pages};
  while (!work.empty()) {
    QPDFObjectHandle node = work.back();
    work.pop_back();
    if (!node.isDictionary()) continue;
    QPDFObjectHandle kids = node.getKey("/Kids");
    const bool isPages = kids.isArray() && (node.getKey("/Type").isNameAndEquals("/Pages") || !node.hasKey("/Type"));
    if (!isPages) {
      if (node.isIndirect() && !seenPages.insert(node.getObjGen()).second) return true;
      continue;
    }
    if (node.isIndirect() && !seenNodes.insert(node.getObjGen()).second) continue;
    for (auto& kid : kids.aitems()) work.push_back(kid);
  }
  return false;
}

// Reads what opening must read so that damage shows now rather than later:
// the catalog and the page tree. A page tree that cannot be walked, or whose
// page count disagrees with the pages it holds (qpdf refuses to work on such
// a tree later), is reported as such.
void LoadStructure(QPDF& q) {
  QPDFObjectHandle root = q.getRoot();
  if (!root.isDictionary()) throw std::runtime_error("the trailer names no catalog dictionary (/Root)");
  std::size_t pages = 0;
  // The library reads the page tree by recursion, one call per level: a
  // tree deeper than it can take is refused before it is read.
  RefuseDeepPageTree(root.getKey("/Pages"));
  try {
    if (PageTreeRepeatsAPage(root.getKey("/Pages"))) RaiseHost(ErrSysPDDoc, pdErrBadPageTree);
    pages = q.getAllPages().size();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    RaiseHost(ErrSysPDDoc, pdErrBadPageTree);
  }
  QPDFObjectHandle count = root.getKey("/Pages").getKey("/Count");
  if (!count.isInteger() || count.getIntValue() != static_cast<long long>(pages))
    RaiseHost(ErrSysPDDoc, pdErrBadPageTree);
}

// An encrypted file is always saved with the encryption it was read with, so
// one whose encryption cannot be written back is refused as it opens, naming
// the damaged entry, rather than after every command ran. Versions 2 and 3 of
// the standard handler take the key length from the dictionary's /Length,
// in bits: the writer needs a whole number of bytes of at least 40 bits (it
// reads more than 128 as 128). Versions 4 and 5 have their length set before
// each save (KeepEncryptionAsRead); version 1 always has 40 bits.
void RefuseEncryptionThatCannotBeWritten(QPDF& q) {
  if (!q.isEncrypted()) return;
  QPDFObjectHandle encrypt = q.getTrailer().getKey("/Encrypt");
  if (!encrypt.isDictionary()) return;
  QPDFObjectHandle version = encrypt.getKey("/V");
  if (!version.isInteger() || (version.getIntValue() != 2 && version.getIntValue() != 3)) return;
  QPDFObjectHandle length = encrypt.getKey("/Length");
  const bool keyLength = length.isInteger() && length.getIntValue() >= 40 && length.getIntValue() % 8 == 0;
  if (keyLength) return;
  const std::string entry = length.isNull() ? std::string("no /Length") : "/Length " + length.unparse();
  ASRaise(HostCannotOpenError("its encryption dictionary is damaged: it has " + entry +
                              ", where the key length in bits (a multiple of 8 from 40 to 128) belongs, so the "
                              "document could not be saved with its encryption"));
}

// Why a page object could not be read, from what qpdf warned about it.
ASInt32 PageDamage(QPDF& q, QPDFObjGen og, const std::vector<QPDFExc>& warnings) {
  if (q.getXRefTable().count(og) == 0) return pdErrPageMissing;
  const std::string name = "object " + std::to_string(og.getObj()) + " " + std::to_string(og.getGen());
  const std::string slashed = "object " + std::to_string(og.getObj()) + "/" + std::to_string(og.getGen());
  for (const QPDFExc& w : warnings) {
    const std::string text = w.what();
    if (text.find(name) == std::string::npos && text.find(slashed) == std::string::npos) continue;
    if (text.find("deeply nested") != std::string::npos) return pdErrPageNestedTooDeep;
    if (text.find("overflow") != std::string::npos) return pdErrPageNumberTooLarge;
  }
  return pdErrPageDamaged;
}

// Why the catalog could not be read, from what the library warned about its
// object: a number too large (named) or nesting too deep; empty when the
// warnings say neither. The library itself only says it found no catalog.
std::string CatalogDamage(QPDF& q) {
  QPDFObjGen og;
  try {
    QPDFObjectHandle root = q.getTrailer().getKey("/Root");
    if (!root.isIndirect()) return {};
    og = root.getObjGen();
  } catch (const std::exception&) {
    return {};
  }
  const std::string object = std::to_string(og.getObj()) + " " + std::to_string(og.getGen());
  const std::string slashed = "object " + std::to_string(og.getObj()) + "/" + std::to_string(og.getGen());
  for (const QPDFExc& w : q.getWarnings()) {
    const std::string text = w.what();
    if (text.find(slashed) == std::string::npos) continue;
    const std::string converting = "converting ";
    const std::size_t from = text.find(converting), to = text.find(" to 64-bit integer");
    if (text.find("overflow") != std::string::npos && from != std::string::npos && to != std::string::npos &&
        to > from + converting.size()) {
      const std::string number = text.substr(from + converting.size(), to - from - converting.size());
      return "its catalog (object " + object + ") holds the number " + number + ", too large to be read";
    }
    if (text.find("deeply nested") != std::string::npos)
      return "its catalog (object " + object + ") holds arrays or dictionaries nested too deeply to be read";
  }
  return {};
}

// Why a document could not be opened, from the PDF library's exception: a
// password it needs, a security handler it does not know (only the standard
// one is), a catalog it could not read (why, where its warnings say), or
// damage, named as the library names it.
ASErrorCode OpenFailure(const QPDFExc& e, QPDF& q) {
  if (e.getErrorCode() == qpdf_e_password) return ErrBuildCode(ErrAlways, ErrSysPDDoc, pdErrNeedPassword);
  const std::string text = e.getMessageDetail();
  if (text.find("unsupported encryption") != std::string::npos ||
      (e.getErrorCode() == qpdf_e_unsupported && text.find("encryption") != std::string::npos))
    return ErrBuildCode(ErrAlways, ErrSysPDDoc, pdErrUnknownSecurity);
  if (text.find("/Root") != std::string::npos) {
    const std::string catalog = CatalogDamage(q);
    if (!catalog.empty()) return HostCannotOpenError(catalog);
  }
  return HostCannotOpenError(text);
}

bool HasObjectStreams(QPDF& q) {
  for (const auto& [og, entry] : q.getXRefTable())
    if (entry.getType() == 2) return true;
  return false;
}

// The end of the writer's pipeline in a save: the output goes to the save's
// temporary file in blocks, every write checked. The first failed write's
// errno is kept for the save's error and everything after it is dropped.
// Nothing here throws: qpdf finishes its pipelines also from destructors.
class SaveFilePipeline final : public Pipeline {
 public:
  explicit SaveFilePipeline(int fd) : Pipeline("save", nullptr) {
    out_.fd = fd;
    out_.pending.reserve(2 * kSafeFileWriteBlock);  // all it will need: writes allocate nothing
  }
  // The writer hands over a PDF a token at a time (a few bytes each, over a
  // hundred thousand calls for a large document): they reach the file in
  // blocks.
  void write(const unsigned char* data, size_t len) override {
    SafeFileBufferWrite(&out_, reinterpret_cast<const char*>(data), len);
  }
  // The writer finishes its pipeline after every stream it writes (hundreds
  // of thousands of bytes of small objects between): the blocks still reach
  // the file whole, and what is gathered goes out with Flush at the end.
  void finish() override {}
  void Flush() { SafeFileBufferFlush(&out_); }
  int error() const { return out_.error; }

 private:
  SSafeFileBuffer out_;
};

// Marks every stream of the document that carries a filter to be written
// as stored, and puts the marks back when it goes. The writer would
// otherwise decode such streams (all but a plain Flate one) to compress them
// again: that bypasses the host's decode limit, so a small file whose streams
// decode to gigabytes took minutes and that much memory to save. Streams
// without a filter (content the commands wrote) are still compressed.
//
// Streams are always indirect objects, so the document's own list of them
// holds every stream the writer can reach: one pass over that list, instead
// of a walk through every dictionary and array from the trailer, which cost
// a third of saving a document of many small pages. Streams the writer does
// not reach are marked too; it never looks at them.
class StreamsAsStored {
 public:
  explicit StreamsAsStored(QPDF& q) {
    for (QPDFObjectHandle& h : q.getAllObjects()) {
      if (!h.isStream()) continue;
      QPDFObjectHandle filter = DictValue(h.getDict(), "/Filter");
      const bool filtered = filter.isName() || (filter.isArray() && filter.getArrayNItems() > 0);
      if (filtered && h.getFilterOnWrite()) {
        h.setFilterOnWrite(false);
        marked_.push_back(h);
      }
    }
  }
  ~StreamsAsStored() {
    for (QPDFObjectHandle& h : marked_) h.setFilterOnWrite(true);
  }
  StreamsAsStored(const StreamsAsStored&) = delete;
  StreamsAsStored& operator=(const StreamsAsStored&) = delete;

 private:
  std::vector<QPDFObjectHandle> marked_;
};

// The encryption a save keeps is the one the file was read with. qpdf reads
// the key length of encryption versions 4 (128 bits) and 5 (256 bits) from
// the version alone, but its writer takes it from the dictionary's /Length:
// a file whose /Length is wrong or missing (qpdf opens it) was written with
// /Length 0 and a key of no bytes, so nothing in it decoded again. The
// dictionary gets the length the file was read with before the write.
void KeepEncryptionAsRead(QPDF& q) {
  if (!q.isEncrypted()) return;
  QPDFObjectHandle encrypt = q.getTrailer().getKey("/Encrypt");
  if (!encrypt.isDictionary()) return;
  QPDFObjectHandle version = encrypt.getKey("/V");
  const long long v = version.isInteger() ? version.getIntValue() : 0;
  if (v != 4 && v != 5) return;  // versions 2 and 3 are read with the /Length the writer takes, 1 with 40 bits
  const long long bits = v == 4 ? 128 : 256;
  QPDFObjectHandle length = encrypt.getKey("/Length");
  if (length.isInteger() && length.getIntValue() == bits) return;
  encrypt.replaceKey("/Length", QPDFObjectHandle::newInteger(bits));
}

// Writes the document with the settings every save uses.
void WriteDocument(_t_PDDoc* doc, QPDFWriter& writer, PDSaveFlags saveFlags) {
  KeepEncryptionAsRead(*doc->cos.qpdf);
  writer.setPreserveEncryption(true);  // never written out unencrypted by accident
  const StreamsAsStored asStored(*doc->cos.qpdf);
  if (doc->objectStreams) writer.setObjectStreamMode(qpdf_o_generate);
  if (!doc->minimumVersion.empty()) writer.setMinimumPDFVersion(doc->minimumVersion);
  if (saveFlags & PDSaveLinearized) writer.setLinearization(true);
  try {
    writer.write();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    // The PDF library's own words say what could not be written.
    ASRaise(HostErrorWithText(std::string("The PDF document could not be saved: ") + e.what()));
  }
}

}  // namespace

[[noreturn]] void RaiseHost(ASInt32 system, ASInt32 code) { ASRaise(ErrBuildCode(ErrAlways, system, code)); }

ASErrorCode HostErrorWithText(const std::string& text) {
  // A text raised again (the same damage in another file) keeps its code:
  // the table of registered texts does not grow with every failure.
  static std::map<std::string, ASErrorCode> codes;
  if (auto it = codes.find(text); it != codes.end()) return it->second;
  const ASErrorCode code = ASRegisterErrorString(ErrAlways, text.c_str());
  codes.emplace(text, code);
  return code;
}

_t_PDDoc* NewDocRecord() {
  DocRegistry& r = Docs();
  auto* doc = new _t_PDDoc;
  doc->cos.serial = r.nextSerial++;
  doc->cos.pd = doc;
  r.bySerial.emplace(doc->cos.serial, doc);
  r.inOrder.push_back(doc);
  return doc;
}

void DeleteDocRecord(_t_PDDoc* doc) {
  DocRegistry& r = Docs();
  r.bySerial.erase(doc->cos.serial);
  r.inOrder.erase(std::remove(r.inOrder.begin(), r.inOrder.end(), doc), r.inOrder.end());
  InvalidateAllPages(doc);
#ifndef ZV_SANITIZE
  if (r.leaveToExit) {
    r.leftToExit.push_back(doc);
    return;
  }
#endif
  delete doc;
}

void HostLeaveClosedDocsToExit() { Docs().leaveToExit = true; }

_t_PDDoc* CheckDoc(PDDoc doc) {
  const auto& inOrder = Docs().inOrder;
  if (doc == nullptr || std::find(inOrder.begin(), inOrder.end(), doc) == inOrder.end())
    RaiseHost(ErrSysPDDoc, pdErrDocClosed);
  return doc;
}

_t_CosDoc* CheckCosDoc(CosDoc doc) {
  // Compared by address only: a stale handle is never dereferenced.
  const auto& inOrder = Docs().inOrder;
  if (doc == nullptr ||
      std::find_if(inOrder.begin(), inOrder.end(), [&](_t_PDDoc* d) { return &d->cos == doc; }) == inOrder.end())
    RaiseHost(ErrSysCos, cosErrInvalidObj);
  return doc;
}

_t_CosDoc* CosDocBySerial(ASUns32 serial) {
  auto& bySerial = Docs().bySerial;
  auto it = bySerial.find(serial);
  return it == bySerial.end() ? nullptr : &it->second->cos;
}

const std::vector<_t_PDDoc*>& OpenDocs() { return Docs().inOrder; }

// ---- open, create, close ----

PDDoc PDDocOpen(ASPathName fileName, ASFileSys fileSys, void* /*authProc*/, ASBool doRepair) {
  if (fileName == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  ASFileSys fs = fileSys ? fileSys : DefaultFileSys();
  std::unique_ptr<_t_PDDoc, void (*)(_t_PDDoc*)> doc(NewDocRecord(), DeleteDocRecord);
  doc->fileSys = fs;
  std::unique_ptr<QPDF> q = NewQpdf();
  q->setAttemptRecovery(doRepair != 0);
  try {
    if (IsDefaultFileSys(fs)) {
      const std::string path = DefaultPathText(fileName);
      q->processInputSource(NewFileInputSource(path));
    } else {
      // The input owns its bytes, so pages copied out of this document can
      // read their data even after it is closed.
      const std::string bytes = ReadWholeFile(fs, fileName);
      auto buffer = new Buffer(bytes.size());
      if (!bytes.empty()) std::memcpy(buffer->getBuffer(), bytes.data(), bytes.size());
      q->processInputSource(std::make_shared<BufferInputSource>("document", buffer, true));
    }
    LoadStructure(*q);
    RefuseEncryptionThatCannotBeWritten(*q);
  } catch (const HostException&) {
    throw;
  } catch (const QPDFExc& e) {
    ASRaise(OpenFailure(e, *q));
  } catch (const std::bad_alloc&) {
    RaiseHost(ErrSysNone, genErrNoMemory);
  } catch (const std::exception& e) {
    ASRaise(HostCannotOpenError(e.what()));
  }
  const std::vector<QPDFExc> warnings = q->getWarnings();
  if (!warnings.empty()) doc->flags |= PDDocWasRepaired;
  GuardQpdf(ErrSysPDDoc, pdErrCannotOpen, [&] {
    for (QPDFObjectHandle page : q->getAllPages())
      if (!page.isDictionary()) doc->damagedPages[page.getObjGen()] = PageDamage(*q, page.getObjGen(), warnings);
  });
  if (q->isEncrypted()) doc->flags |= PDDocIsEncrypted;
  doc->objectStreams = HasObjectStreams(*q);
  doc->cos.qpdf = std::move(q);
  ASFile file = nullptr;
  if (ASFileSysOpenFile(fs, fileName, ASFILE_READ, &file) == 0) doc->file = file;
  PDDoc result = doc.release();
  NotifyDoc(PDDocDidOpenNSEL, result);
  return result;
}

PDDoc PDDocCreate() {
  _t_PDDoc* doc = NewDocRecord();
  doc->cos.qpdf = NewQpdf();
  doc->cos.qpdf->emptyPDF();
  return doc;
}

void PDDocClose(PDDoc pdDoc) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  NotifyDoc(PDDocWillCloseNSEL, doc);
  ASFileSys fs = doc->fileSys;
  ASPathName path = nullptr;
  if (doc->file != nullptr) {
    if (doc->flags & PDDocDeleteOnClose) path = ASFileAcquirePathName(doc->file);
    ASFileClose(doc->file);
    doc->file = nullptr;
  }
  InvalidateAllPages(doc);  // page records clients still hold become unknown, never dangling
  DeleteDocRecord(doc);
  if (path != nullptr) {
    ASFileSysRemoveFile(fs, path);
    ASFileSysReleasePath(fs, path);
  }
  NotifyDoc(PDDocDidCloseNSEL, pdDoc);  // the handle is only an identity now
}

// ---- save ----

void PDDocSave(PDDoc pdDoc, PDSaveFlags saveFlags, ASPathName newPath, ASFileSys fileSys, ASProgressMonitor progMon,
               void* progMonClientData) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  ASFileSys fs = newPath ? (fileSys ? fileSys : DefaultFileSys()) : doc->fileSys;
  ASPathName target = newPath;
  ASPathName ownPath = nullptr;
  if (target == nullptr) {
    if (doc->file == nullptr) RaiseHost(ErrSysPDDoc, pdErrCannotSave);  // a new document needs a path
    ownPath = ASFileAcquirePathName(doc->file);
    target = ownPath;
  }
  struct PathGuard {
    ASFileSys fs;
    ASPathName p;
    ~PathGuard() { ASFileSysReleasePath(fs, p); }
  } ownGuard{fs, ownPath};

  NotifyDoc(PDDocWillSaveNSEL, doc);
  // A saved document holds no page outside its page tree, also in the middle
  // of a command whose page operations left their sweep to its end.
  PageSweepSettle(doc);
  if (progMon && progMon->beginOperation) progMon->beginOperation(progMonClientData);
  ASErrorCode error = 0;
  try {
    if (IsDefaultFileSys(fs)) {
      // Written straight into the temporary file beside the target (no copy
      // of the whole output in memory), which replaces the target only when
      // complete and on disk.
      SaveFileSafely(DefaultPathText(target), [&](int fd) {
        SaveFilePipeline out(fd);
        try {
          GuardQpdf(ErrSysPDDoc, pdErrCannotSave, [&] {
            QPDFWriter writer(*doc->cos.qpdf);
            writer.setOutputPipeline(&out);
            WriteDocument(doc, writer, saveFlags);
          });
          out.Flush();
        } catch (const HostException&) {
          // A write that failed is said as such (a full disk above all),
          // not as a document that could not be saved.
          if (out.error() != 0) return out.error();
          throw;
        }
        return out.error();
      });
    } else {
      // Other file systems take the whole file at once, written only when
      // complete; the writer appends straight to it.
      std::string bytes;
      GuardQpdf(ErrSysPDDoc, pdErrCannotSave, [&] {
        QPDFWriter writer(*doc->cos.qpdf);
        Pl_String out("pdf-save", nullptr, bytes);
        writer.setOutputPipeline(&out);
        WriteDocument(doc, writer, saveFlags);
      });
      WriteWholeFile(fs, target, bytes);
    }
    // A full save binds the document to the file it was saved to.
    if (!(saveFlags & PDSaveCopy)) {
      ASFile file = nullptr;
      if (ASFileSysOpenFile(fs, target, ASFILE_READ, &file) == 0) {
        if (doc->file) ASFileClose(doc->file);
        doc->file = file;
        doc->fileSys = fs;
      }
      doc->flags &= ~(PDDocNeedsSave | PDDocIsModified);
      doc->cos.dirty = false;
    }
  } catch (const HostException& e) {
    error = e.code();
  }
  if (progMon && progMon->endOperation) progMon->endOperation(progMonClientData);
  NotifyDidSave(doc, error);
  if (error != 0) ASRaise(error);
}

// ---- properties ----

CosDoc PDDocGetCosDoc(PDDoc doc) { return &CheckDoc(doc)->cos; }

ASFile PDDocGetFile(PDDoc doc) { return CheckDoc(doc)->file; }

PDDocFlags PDDocGetFlags(PDDoc pdDoc) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  PDDocFlags flags = doc->flags;
  if (doc->cos.dirty) flags |= PDDocNeedsSave;
  return flags;
}

void PDDocSetFlags(PDDoc doc, PDDocFlags flags) { CheckDoc(doc)->flags |= flags; }

void PDDocClearFlags(PDDoc doc, PDDocFlags flags) { CheckDoc(doc)->flags &= ~flags; }

PDPerms PDDocGetPermissions(PDDoc pdDoc) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  QPDF& q = *doc->cos.qpdf;
  if (!q.isEncrypted() || q.ownerPasswordMatched()) return pdPermAll;
  PDPerms perms = pdPermOpen | pdPermSaveAs;
  if (q.allowPrintLowRes()) perms |= pdPermPrint;
  if (q.allowPrintHighRes()) perms |= pdPermHighPrint;
  if (q.allowModifyOther()) perms |= pdPermEdit;
  if (q.allowExtractAll()) perms |= pdPermCopy;
  if (q.allowModifyAnnotation()) perms |= pdPermEditNotes;
  if (q.allowModifyForm()) perms |= pdPermFillAndSign;
  if (q.allowAccessibility()) perms |= pdPermAccessible;
  if (q.allowModifyAssembly()) perms |= pdPermDocAssembly;
  return perms;
}

namespace {

// Major and minor number of a version text; 1.4 when it is not one.
std::pair<int, int> ParseVersion(const std::string& version) {
  int ma = 1, mi = 4;
  if (std::sscanf(version.c_str(), "%d.%d", &ma, &mi) < 1) ma = 1;
  return {ma, mi};
}

// The version a save writes: the file's own, or the raised one when higher.
std::string EffectiveVersion(_t_PDDoc* doc) {
  std::string own = doc->cos.qpdf->getPDFVersion();
  if (doc->minimumVersion.empty()) return own;
  return ParseVersion(doc->minimumVersion) > ParseVersion(own) ? doc->minimumVersion : own;
}

}  // namespace

void RaiseDocVersionTo(_t_PDDoc* doc, _t_PDDoc* source) {
  if (doc == source) return;
  const std::string from = EffectiveVersion(source);
  if (ParseVersion(from) > ParseVersion(EffectiveVersion(doc))) doc->minimumVersion = from;
}

void PDDocGetVersion(PDDoc pdDoc, ASInt16* major, ASInt16* minor) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  const auto [ma, mi] = ParseVersion(EffectiveVersion(doc));
  if (major) *major = static_cast<ASInt16>(ma);
  if (minor) *minor = static_cast<ASInt16>(mi);
}

ASInt32 PDDocGetID(PDDoc pdDoc, ASInt32 nElemNum, ASUns8* buffer, ASInt32 bufferSize) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  return GuardQpdf(ErrSysPDDoc, pdErrDamaged, [&]() -> ASInt32 {
    QPDFObjectHandle id = doc->cos.qpdf->getTrailer().getKey("/ID");
    if (!id.isArray() || nElemNum < 0 || nElemNum >= id.getArrayNItems()) return 0;
    QPDFObjectHandle item = id.getArrayItem(nElemNum);
    if (!item.isString()) return 0;
    const std::string bytes = item.getStringValue();
    if (buffer == nullptr || bufferSize <= 0) return static_cast<ASInt32>(bytes.size());
    const auto n = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(bufferSize));
    std::memcpy(buffer, bytes.data(), n);
    return static_cast<ASInt32>(n);
  });
}

ASInt32 PDDocGetInfo(PDDoc pdDoc, const char* infoKey, char* buffer, ASInt32 bufSize) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  if (infoKey == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  return GuardQpdf(ErrSysPDDoc, pdErrDamaged, [&]() -> ASInt32 {
    QPDFObjectHandle info = doc->cos.qpdf->getTrailer().getKey("/Info");
    if (!info.isDictionary()) return 0;
    QPDFObjectHandle value = info.getKey(std::string("/") + infoKey);
    std::string bytes;
    if (value.isString()) bytes = value.getStringValue();
    else if (value.isName()) bytes = value.getName().substr(1);
    else return 0;
    // Without a buffer the answer is the value's length; with one, the bytes
    // copied (what fits, without a terminator), so a caller never reads past
    // what was written.
    if (buffer == nullptr || bufSize <= 0) return static_cast<ASInt32>(bytes.size());
    const std::size_t n = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(bufSize));
    std::memcpy(buffer, bytes.data(), n);
    return static_cast<ASInt32>(n);
  });
}

void PDDocSetInfo(PDDoc pdDoc, const char* infoKey, const char* buffer, ASInt32 nBytes) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  if (infoKey == nullptr || (buffer == nullptr && nBytes > 0) || nBytes < 0) RaiseHost(ErrSysNone, genErrBadParm);
  GuardQpdf(ErrSysPDDoc, pdErrDamaged, [&] {
    QPDF& q = *doc->cos.qpdf;
    QPDFObjectHandle trailer = q.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
      info = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
      trailer.replaceKey("/Info", info);
    }
    const std::string key = std::string("/") + infoKey;
    if (nBytes == 0) info.removeKey(key);
    else info.replaceKey(key, QPDFObjectHandle::newString(std::string(buffer, static_cast<std::size_t>(nBytes))));
  });
  CosMarkDirty(&doc->cos);
}

void PDEnumDocs(PDDocEnumProc proc, void* clientData) {
  if (proc == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  const std::vector<_t_PDDoc*> docs = OpenDocs();  // a procedure may close documents
  for (_t_PDDoc* doc : docs)
    if (!proc(doc, clientData)) break;
}

ASHostEncoding PDGetHostEncoding() { return kASHostEncodingUTF8; }

}  // namespace zvhost
