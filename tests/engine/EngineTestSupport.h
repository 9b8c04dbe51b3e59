// Helpers of the engine tests: a fixed clock, reading a page's content and a
// stream's decoded or stored bytes, and a fixture document opened through the host.
#pragma once
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "host/api/HostCalls.h"

// Makes every time stamp read a fixed moment; answers the stamp text.
std::string UseFixedClock();
// The decoded bytes of a stream.
std::string StreamText(CosObj stream);
// The bytes of a stream as stored (still encoded).
std::string StoredBytes(CosObj stream);
// The page's contents (one stream or an array, joined without separators).
std::string PageContents(PDDoc doc, ASInt32 page);
// The contents of every page, in order (to see that a run left a document as it was).
std::vector<std::string> AllPageContents(PDDoc doc);
// Closes every document window (and the documents they own) a test left open.
void CloseAllWindows();
// The number as a 16.16 value.
inline ASFixed Fx(double x) { return static_cast<ASFixed>(x * 65536.0); }
