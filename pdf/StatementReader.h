// The statement reader: cuts a content stream into statements, each the
// exact bytes from just after the previous statement's operator up to and
// including this statement's operator. White space and comments before the
// operands belong to the statement, so writing every statement back in order
// reproduces the content up to its last operator. An inline image (BI ... ID
// data EI) is one statement whose operator is EI.
//
// The whole stream is loaded into memory once, up to the content-stream
// limit of MfContentsStreamer.h (a longer stream is refused with its error
// before more is read);
// statements are then copied out one at a time, each scanned once however
// often its buffer has to grow. Content bytes are outside input: positions
// are 64-bit and checked, a statement never exceeds kMaxStatementCapacity / 2
// bytes, and a malformed stream ends in a registered error, never a read past
// the end.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/mfutil/MfContentsStreamer.h"
#include "host/api/HostCalls.h"
#include "pdf/ContentTokens.h"

// The largest statement buffer NextPDFStatementExt grows to (1 GiB); a
// statement that does not fit in half of it raises the too-long error.
inline constexpr ASInt32 kMaxStatementCapacity = 0x40000000;

// What the searches for inline images' ends have learnt about a stream's
// data (StatementReader.cpp), so that no byte is read again for every "EI"
// inside an image's data.
struct SInlineImageLookAhead;
struct InlineImageLookAheadDeleter {
  void operator()(SInlineImageLookAhead* l) const;
};

struct SNextPDFStatement {
  ASStm stm = nullptr;       // the stream read; closed by CloseNextPDFStatementInfo
  CosObj resources{};        // the content's resources (kept for callers; an image's end is found without them)
  std::string data;          // the loaded bytes
  std::size_t position = 0;  // the read position in data
  // The statement at pendingStart, scanned but too long for the last buffer.
  std::size_t pendingStart = std::string::npos;
  std::size_t pendingEnd = 0;
  std::size_t pendingVerb = 0;
  ASInt32 pendingResult = 0;
  bool pendingRaw = false;
  // Made by the first inline image; dropped whenever data is loaded or freed.
  std::unique_ptr<SInlineImageLookAhead, InlineImageLookAheadDeleter> lookAhead;
};

// A new reader with no data; registers the reader's error strings. Never
// null (raises out of memory). Destroy with DestroyNextPDFStatementInfo.
SNextPDFStatement* CreateNextPDFStatementInfo();

// Frees the loaded data and the reader; does not close the stream.
void DestroyNextPDFStatementInfo(SNextPDFStatement* reader);

struct NextPDFStatementDeleter {
  void operator()(SNextPDFStatement* r) const { DestroyNextPDFStatementInfo(r); }
};
using NextPDFStatementPtr = std::unique_ptr<SNextPDFStatement, NextPDFStatementDeleter>;

// Takes the stream and the resources, frees any data loaded before and loads
// the whole stream (ASStmRead in reads of 64 KB, appended to the data, until
// one returns nothing). The
// reader owns the stream from here on. Raises the too-large error when the
// stream has more bytes than the content limit; when the load raises, the
// stream is closed and no data is kept.
void OpenStmForNextPDFStatement(SNextPDFStatement* reader, CosObj resources, ASStm stm);

// Loads a copy of the given bytes instead of a stream (used where the bytes
// are already in memory, and by tests and the fuzz target).
void OpenBytesForNextPDFStatement(SNextPDFStatement* reader, const char* bytes, std::size_t size);

// Frees the loaded data and closes the stream (when there is one).
void CloseNextPDFStatementInfo(SNextPDFStatement* reader);

// Reads the next statement into buffer. On entry *length is what the buffer
// may take; on return the bytes placed. Result 0: a statement, followed by a
// zero byte, *verb pointing at its operator in the buffer. Result 1: the data
// ended without a further operator; *verb is null and the buffer holds the
// trailing text (not terminated). raw true makes delimiters plain bytes.
// Raises the too-long error (read position unchanged) when the statement and
// its zero byte do not fit.
ASInt32 NextPDFStatement(char* buffer, ASInt32* length, char** verb, SNextPDFStatement* reader, bool raw);

// The form callers use: reads with a limit of half of *capacity; when the
// statement does not fit, replaces *buffer (host allocator; free with ASfree)
// by one of twice the capacity and reads again, up to kMaxStatementCapacity.
ASInt32 NextPDFStatementExt(char** buffer, ASInt32* capacity, ASInt32* length, char** verb, SNextPDFStatement* reader,
                            bool raw);

// Reads the next statement without copying it, for walks that only look:
// *statement views its bytes in the loaded data (as NextPDFStatement would
// place them in a buffer) and *op its operator, from the operator to the
// statement's end. Result 0: a statement. Result 1: the data ended without
// a further operator; *statement views the trailing text and *op is empty.
// The views stay valid until the reader is closed or loaded again. Raises
// the too-long error for a statement the largest buffer could not take.
ASInt32 NextPDFStatementView(SNextPDFStatement* reader, bool raw, std::string_view* statement, std::string_view* op);

// The error raised for an inline image whose EI cannot be found.
ASErrorCode ContentErrorInlineImage();
