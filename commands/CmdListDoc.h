// Command history inside documents.
//
// A list is stored as the XML text of its cabinet (root "RIZOVUREZ") in a
// stream under "CommandHistory" of the catalog's indirect dictionary
// "VELM_DocInfo" (Flate-compressed above 30 bytes), and, unless the caller
// asks for none, the same stream as the embedded file "VELM.command.history"
// (file name "velmarcommands.xml", the list's description as "Desc"). The
// attachment is read first; a list stored without it reads back with an
// empty description. Lists come from documents of others: their text is read
// only up to kCommandListMaxBytes once inflated.
#pragma once

#include <cstddef>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "host/api/HostCalls.h"

inline constexpr char kCommandHistoryAttachment[] = "VELM.command.history";
inline constexpr char kCommandHistoryFileName[] = "velmarcommands.xml";
// Largest list text read from a document or file, once inflated.
inline constexpr std::size_t kCommandListMaxBytes = 64u << 20;

// True when the document's list object is a stream.
bool PDDocHasCommandList(PDDoc doc);
// The list object (attachment stream, "CommandHistory" stream or the null
// object); *description (when given) gets the attachment's "Desc" or "".
CosObj PDDocGetCommandListHistoryObj(PDDoc doc, std::string* description);
// The decoded list text into *text; false when there is no document, no list,
// or the text is longer than kCommandListMaxBytes.
bool PDDocGetCommandListAsXML(PDDoc doc, std::string* text, std::string* description);
// The list parsed into a new cabinet (the caller owns it); null when there is
// no list or it does not parse (*firstBad, when given, then names the first
// element that could not be read, as the XML reader shows it). An emptied list
// (an empty or blank text) is an empty cabinet.
SZvCab* PDDocGetCommandListAsZvCab(PDDoc doc, std::string* description, std::string* firstBad);
SZvCab* PDDocGetCommandListAsZvCab(PDDoc doc, std::string* description);
// Stores a list text (nothing while "EmbedXML" bit 2 is set). Without the
// attachment an old "VELM.command.history" entry is removed; with it the
// entry is replaced. The previous list stream is destroyed. Raises the host's
// errors.
void PDDocStoreCommandListFromXML(PDDoc doc, const char* text, std::size_t length, const char* description,
                                  bool noAttachment);
// Writes the cabinet's XML text and stores it.
void PDDocStoreCommandListFromZvCab(PDDoc doc, SZvCab* list, const char* description, bool noAttachment);
// Appends the source document's records to the target's list (or copies the
// source's list when the target has none); nothing for the same document.
void PDDocAppendCommandList(PDDoc source, PDDoc target, bool noAttachment);
// Replaces the document's list by an empty text (kept with or without the
// attachment as before); nothing when it has none.
void PDDocRemoveCommandList(PDDoc doc);
// Moves a list that cannot be read out of the way without destroying it: its
// stream goes under "CommandHistoryUnreadable" (then "...2", "...3") of
// "VELM_DocInfo", and the list entries are removed.
void PDDocSetAsideCommandList(PDDoc doc);
// The list text of a file: an XML file's bytes, or, for a file whose first
// byte is "%", the embedded list of that PDF document. With isPDF given, a PDF
// sets *isPDF and answers false (the caller opens it). False when the file
// cannot be read or holds no list; with cause given, a file that cannot be
// opened (missing, not a regular file, not permitted) sets *cause to the
// text that names why, and a file that was read leaves it empty.
bool Utf8FileNameGetCommandListAsXML(const char* path, std::string* text, bool* isPDF, std::string* cause = nullptr);
// The cabinet of such a file (the caller owns it); null when the file holds
// no list or its text does not parse completely. An empty or blank file is an
// empty list.
ZvCabPtr Utf8FileNameGetCommandListAsZvCab(const char* path);
