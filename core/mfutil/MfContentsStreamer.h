// The contents streamer: presents a page's contents (one stream, or an array
// of streams) as one readable, decoded stream. Consecutive streams of an
// array are joined with one line feed between them; array elements that are
// not streams are skipped; contents of any other kind read as empty.
#pragma once

#include <memory>

#include "host/api/HostCalls.h"

struct SContentsStreamerInfo {
  ASInt32 state = 4321;       // 1234 while a stream is made (open), 4321 when closed
  CosObj contents{};
  ASStm subStream = nullptr;  // the array element being read
  bool subStreamOpen = false;
  ASStm procStream = nullptr; // the stream handed to the caller (array case)
  ASInt32 index = -1;         // the current array element
  bool endOfArray = false;
};

// A new, closed streamer. Raises out of memory.
SContentsStreamerInfo* NewContentsStreamer();

// A host read stream over the contents (the caller closes it with
// ASStmClose, before destroying the streamer).
ASStm ContentsStreamerMakeStm(SContentsStreamerInfo* streamer, CosObj contents);

// Marks the streamer closed and closes the substream it holds open.
void ContentsStreamerCloseStm(SContentsStreamerInfo* streamer);

// Closes and frees the streamer; null is allowed.
void DestroyContentsStreamer(SContentsStreamerInfo* streamer);

struct ContentsStreamerDeleter {
  void operator()(SContentsStreamerInfo* s) const { DestroyContentsStreamer(s); }
};
using ContentsStreamerPtr = std::unique_ptr<SContentsStreamerInfo, ContentsStreamerDeleter>;
