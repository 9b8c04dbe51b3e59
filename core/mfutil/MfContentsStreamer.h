// The contents streamer: presents a page's contents (one stream, or an array
// of streams) or a form's stream as one readable, decoded stream. Consecutive
// streams of an array are joined with one line feed between them; array
// elements that are not streams are skipped; contents of any other kind read
// as empty. Reading past the content-stream limit raises its error, so that
// no reader ever holds more than the limit of one page's content.
#pragma once

#include <memory>

#include "host/api/HostCalls.h"

// The most decoded bytes one page's content (or one stream) may have unless
// the settings say otherwise (256 MiB, far above any real page).
inline constexpr ASUns64 kDefaultContentStreamLimit = ASUns64{256} << 20;

// The content-stream limit in bytes (0 restores the default); the general
// settings set it ("MaxContentStreamMiB").
void SetContentStreamLimit(ASUns64 bytes);
ASUns64 ContentStreamLimit();

// The error raised for content beyond the limit
// ("<MREF:content.error.streamtoolarge>").
ASErrorCode ContentErrorStreamTooLarge();

struct SContentsStreamerInfo {
  ASInt32 state = 4321;  // 1234 while a stream is made (open), 4321 when closed
  CosObj contents{};
  ASStm subStream = nullptr;  // the array element being read
  bool subStreamOpen = false;
  ASStm procStream = nullptr;  // the stream handed to the caller (array case)
  ASInt32 index = -1;          // the current array element
  bool endOfArray = false;
  ASUns64 delivered = 0;  // decoded bytes handed out so far
};

// A new, closed streamer. Raises out of memory.
SContentsStreamerInfo* NewContentsStreamer();

// A host read stream over the contents (the caller closes it with
// ASStmClose, before destroying the streamer). Its reads raise
// ContentErrorStreamTooLarge once more than the limit has been read.
ASStm ContentsStreamerMakeStm(SContentsStreamerInfo* streamer, CosObj contents);

// Marks the streamer closed and closes the substream it holds open.
void ContentsStreamerCloseStm(SContentsStreamerInfo* streamer);

// Closes and frees the streamer; null is allowed.
void DestroyContentsStreamer(SContentsStreamerInfo* streamer);

struct ContentsStreamerDeleter {
  void operator()(SContentsStreamerInfo* s) const { DestroyContentsStreamer(s); }
};
using ContentsStreamerPtr = std::unique_ptr<SContentsStreamerInfo, ContentsStreamerDeleter>;
