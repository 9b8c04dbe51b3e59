// Command history inside documents: see CmdListDoc.h.
#include "commands/CmdListDoc.h"

#include <cstdio>
#include <memory>
#include <string>

#include "commands/CommandSeams.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/files/ZvFiles.h"
#include "core/mfutil/MfDocPaths.h"
#include "core/xml/ZvCabXML.h"
#include "pdf/docinfo/FileAttachments.h"

namespace {

// Keeps a command list as an XML stream inside a PDF, under "CommandHistory" in the "VELM_DocInfo"
// dictionary and, unless the caller declines, as a file attachment as well. Each reading of a
// document goes through PDDocGetCommandListHistoryObj, which prefers the attachment, so code that
// replaces or removes a list has to deal with both places. Appending and emptying are a reading
// followed by PDDocStoreCommandListFromXML, which does the writing. The functions for paths take a
// PDF or bare XML and tell them apart by the first byte.
ASAtom Atom(const char* name) { return ASAtomFromString(name); }

// "VELM_DocInfo" of the catalog, made (indirect) when missing or not a dictionary.
CosObj DocInfoDict(PDDoc doc, bool create) {
  CosDoc cosDoc = PDDocGetCosDoc(doc);
  CosObj catalog = CosDocGetRoot(cosDoc);
  CosObj info = CosDictGet(catalog, Atom("VELM_DocInfo"));
  // Without create the entry comes back as it is, possibly null or of another type, so such a
  // caller has to test it.
  if (CosObjGetType(info) == CosDict || !create) return info;
  info = CosNewDict(cosDoc, true, 1);
  CosDictPut(catalog, Atom("VELM_DocInfo"), info);
  return info;
}

struct DocCloser {
  void operator()(_t_PDDoc* doc) const { PDDocClose(doc); }
};

}  // namespace

CosObj PDDocGetCommandListHistoryObj(PDDoc doc, std::string* description) {
  // Cleared first because only the attachment carries a description; a list found in the
  // dictionary leaves it empty.
  if (description) description->clear();
  CosObj descObj = CosNewNull();
  CosObj attached = FindFileAttachment(doc, kCommandHistoryAttachment, &descObj);
  if (CosObjGetType(attached) != CosNull) {
    if (description) {
      std::string buffer(4000, '\0');
      // Assigned through c_str() so that the text ends at its terminator and the zero bytes that
      // pad the buffer stay out.
      if (UnicodeCosStringToUTF8(descObj, buffer.data(), buffer.size())) description->assign(buffer.c_str());
    }
    return attached;
  }
  // Asked without create, since looking for a list must not change the document.
  CosObj info = DocInfoDict(doc, false);
  if (CosObjGetType(info) != CosDict) return CosNewNull();
  return CosDictGet(info, Atom("CommandHistory"));
}

bool PDDocHasCommandList(PDDoc doc) {
  return doc && CosObjGetType(PDDocGetCommandListHistoryObj(doc, nullptr)) == CosStream;
}

bool PDDocGetCommandListAsXML(PDDoc doc, std::string* text, std::string* description) {
  text->clear();
  if (doc == nullptr) return false;
  CosObj list = PDDocGetCommandListHistoryObj(doc, description);
  return ReadStreamDecoded(list, kCommandListMaxBytes, text);
}

SZvCab* PDDocGetCommandListAsZvCab(PDDoc doc, std::string* description, std::string* firstBad) {
  // Why a history cannot be read is said once, by the writer of the history
  // that keeps it beside (CmdHistory.cpp), never by each of its readings.
  std::string why;
  if (firstBad == nullptr) firstBad = &why;
  firstBad->clear();
  std::string text;
  // Null here means no list that could be fetched, below it means a damaged one; a caller that
  // must tell them apart asks PDDocHasCommandList first.
  if (!PDDocGetCommandListAsXML(doc, &text, description)) return nullptr;
  bool damaged = false;
  // An emptied history (PDDocRemoveCommandList) is an empty list, not a damaged one.
  SZvCab* list = ZvCabReadListFromBuffer(text.data(), text.size(), &damaged, firstBad);
  // What was read before the damage is thrown away: a partial list handed out could be stored back
  // over the full one.
  if (list && damaged) {
    ZvCabDestroy(list);
    return nullptr;
  }
  return list;
}

SZvCab* PDDocGetCommandListAsZvCab(PDDoc doc, std::string* description) {
  return PDDocGetCommandListAsZvCab(doc, description, nullptr);
}

void PDDocStoreCommandListFromXML(PDDoc doc, const char* text, std::size_t length, const char* description,
                                  bool noAttachment) {
  if (gXMLEmbedMode & 4) return;
  // Fetched before anything is written, because afterwards the same lookup would find the new
  // stream.
  CosObj old = PDDocGetCommandListHistoryObj(doc, nullptr);
  CosObj stream = MakeStreamFromData(PDDocGetCosDoc(doc), text, length);
  CosDictPut(DocInfoDict(doc, true), Atom("CommandHistory"), stream);
  // An attachment left from before would hide the new stream, as readings prefer it.
  if (noAttachment) RemoveFileAttachment(doc, kCommandHistoryAttachment);
  else
    StoreFileAttachment(doc, stream, kCommandHistoryFileName, kCommandHistoryAttachment,
                        description ? description : "");
  // Destroyed last, when the dictionary and the attachment have moved on to the new stream, and
  // not if both are the same object, which would destroy the list just stored.
  if (CosObjGetType(old) == CosStream && !CosObjEqual(old, stream)) CosObjDestroy(old);
}

void PDDocStoreCommandListFromZvCab(PDDoc doc, SZvCab* list, const char* description, bool noAttachment) {
  const std::string text = ZvCabToXMLString(list);
  PDDocStoreCommandListFromXML(doc, text.data(), text.size(), description, noAttachment);
}

void PDDocAppendCommandList(PDDoc source, PDDoc target, bool noAttachment) {
  // Appending a document's list to itself would double every record.
  if (source == target) return;
  std::string sourceDescription, targetDescription;
  ZvCabPtr sourceList(PDDocGetCommandListAsZvCab(source, &sourceDescription));
  if (!sourceList) return;
  ZvCabPtr targetList(PDDocGetCommandListAsZvCab(target, &targetDescription));
  if (targetList) {
    // Moves the records out of the source list, which is a parsed copy; the source document keeps
    // its own.
    ZvCabDetachAndAppendNumberedKeys(sourceList.get(), targetList.get());
    PDDocStoreCommandListFromZvCab(target, targetList.get(), targetDescription.c_str(), noAttachment);
  } else {
    PDDocStoreCommandListFromZvCab(target, sourceList.get(), sourceDescription.c_str(), noAttachment);
  }
}

void PDDocRemoveCommandList(PDDoc doc) {
  if (!PDDocHasCommandList(doc)) return;
  std::string description;
  PDDocGetCommandListHistoryObj(doc, &description);
  // Remembered so that the emptied list keeps its form: a document without the attachment does not
  // gain one.
  const bool hadAttachment = CosObjGetType(FindFileAttachment(doc, kCommandHistoryAttachment, nullptr)) == CosStream;
  // Stores an empty stream and does not delete the entry, so PDDocHasCommandList still answers
  // true and a reading gives a list without records.
  PDDocStoreCommandListFromXML(doc, "", 0, description.c_str(), !hadAttachment);
}

void PDDocSetAsideCommandList(PDDoc doc) {
  CosObj old = PDDocGetCommandListHistoryObj(doc, nullptr);
  if (CosObjGetType(old) != CosStream) return;
  CosObj info = DocInfoDict(doc, true);
  std::string key = "CommandHistoryUnreadable";
  // Looks for the first free name, so lists set aside earlier survive: "CommandHistoryUnreadable",
  // then the same with 2, then with 3.
  for (int n = 2; CosDictKnown(info, Atom(key.c_str())); ++n) key = "CommandHistoryUnreadable" + std::to_string(n);
  // Put under the new name before the old entry and the attachment go, so the stream stays
  // referenced throughout.
  CosDictPut(info, Atom(key.c_str()), old);
  CosDictRemove(info, Atom("CommandHistory"));
  // Needed as well as the removal above: the attachment is looked up first, and the unreadable
  // list would be found again.
  RemoveFileAttachment(doc, kCommandHistoryAttachment);
}

bool Utf8FileNameGetCommandListAsXML(const char* path, std::string* text, bool* isPDF, std::string* cause) {
  text->clear();
  if (cause) cause->clear();
  // Only a regular file is read: a FIFO or a device is refused at once, never
  // waited on or read without end.
  ZvFileNamePtr name(NewZvFileNameFromUtf8(path));
  // Room for the cause and the longest path the system takes.
  std::string failure(8192, '\0');
  ZvOpenFilePtr file(OpenZvFileToRead(name.get(), failure.data(), failure.size()));
  if (!file) {
    if (cause) *cause = failure.c_str();
    return false;
  }
  char first = 0;
  if (ZvFileReadBytes(file.get(), &first, 1) != 1) return true;  // an empty file holds an empty list
  // A PDF begins with "%PDF", while XML text does not begin with a percent sign, so one byte
  // decides.
  if (first == '%') {
    file.reset();
    // A caller that passes isPDF wants to open the PDF itself: it gets the flag, an empty text and
    // false. With null the document is opened here and its list read.
    if (isPDF) {
      *isPDF = true;
      return false;
    }
    std::unique_ptr<_t_PDDoc, DocCloser> doc(OpenExistingPDDocFromUtf8Path(path, false));
    return doc && PDDocGetCommandListAsXML(doc.get(), text, nullptr);
  }
  // The byte read for the test belongs to the text and has to go back in front.
  text->push_back(first);
  char block[4000];
  std::size_t got;
  while ((got = ZvFileReadBytes(file.get(), block, sizeof block)) > 0) {
    // Checked before the block is added, so the text does not grow past the limit; a file that is
    // too long gives no text at all rather than its beginning.
    if (text->size() + got > kCommandListMaxBytes) {
      text->clear();
      return false;
    }
    text->append(block, got);
  }
  return true;
}

ZvCabPtr Utf8FileNameGetCommandListAsZvCab(const char* path) {
  std::string text;
  // Passing no isPDF means a PDF is accepted too, and the list inside it is read.
  if (path == nullptr || !Utf8FileNameGetCommandListAsXML(path, &text, nullptr)) return nullptr;
  bool damaged = false;
  ZvCabPtr list(ZvCabReadListFromBuffer(text.data(), text.size(), &damaged));
  // A list read only in part is not the list the file holds.
  if (damaged) return nullptr;
  return list;
}
