// The statement reader: statements are the exact bytes up to and including
// each operator; inline images are one statement; long statements grow the
// buffer. qpdf's tokenizer cross-checks the operators found.
#include <gtest/gtest.h>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/api/HostCalls.h"
#include "core/glue/Holders.h"
#include "pdf/StatementReader.h"
#include "tests/support/CpuTime.h"

namespace {

struct Statement {
  std::string text;  // the statement's bytes (without the zero byte)
  std::string verb;  // empty for the trailing text
};

// Reads every statement through NextPDFStatementExt, starting from a small
// buffer so that growth is exercised.
std::vector<Statement> ReadAll(const std::string& content, ASInt32 startCapacity = 64) {
  NextPDFStatementPtr reader(CreateNextPDFStatementInfo());
  OpenBytesForNextPDFStatement(reader.get(), content.data(), content.size());
  ASInt32 capacity = startCapacity;
  char* buffer = static_cast<char*>(ASmalloc(capacity));
  std::vector<Statement> out;
  bool raw = false;
  const auto freeBuffer = ScopeGuard([&buffer] { ASfree(buffer); });  // grown in place by the reader
  for (;;) {
    ASInt32 length = 0;
    char* verb = nullptr;
    const ASInt32 r = NextPDFStatementExt(&buffer, &capacity, &length, &verb, reader.get(), raw);
    if (r == 1) {
      EXPECT_EQ(verb, nullptr);
      if (length > 0) out.push_back({std::string(buffer, length), ""});
      break;
    }
    EXPECT_EQ(buffer[length], '\0');
    out.push_back({std::string(buffer, length), std::string(verb)});
    if (raw) {
      if (out.back().verb == "EI") raw = false;
    } else if (out.back().verb == "ID") {
      raw = true;
    }
  }
  return out;
}

std::string Joined(const std::vector<Statement>& statements) {
  std::string all;
  for (const auto& s : statements) all += s.text;
  return all;
}

// The operators qpdf's tokenizer finds, with BI ... ID data EI folded into one
// EI as the reader reports it.
std::vector<std::string> QpdfOperators(const std::string& content) {
  auto input = std::make_shared<BufferInputSource>("content", content);
  QPDFTokenizer tokenizer;
  tokenizer.allowEOF();
  std::vector<std::string> ops;
  bool inImage = false;
  for (;;) {
    QPDFTokenizer::Token t = tokenizer.readToken(input, "content", true);
    if (t.getType() == QPDFTokenizer::tt_eof || t.getType() == QPDFTokenizer::tt_bad) break;
    if (t.getType() != QPDFTokenizer::tt_word) continue;
    const std::string w = t.getValue();
    if (w == "BI") {
      inImage = true;
    } else if (w == "ID" && inImage) {
      tokenizer.expectInlineImage(input);
    } else if (w == "EI" && inImage) {
      inImage = false;
      ops.push_back("EI");
    } else if (!inImage) {
      ops.push_back(w);
    }
  }
  return ops;
}

std::vector<std::string> Verbs(const std::vector<Statement>& statements) {
  std::vector<std::string> v;
  for (const auto& s : statements)
    if (!s.verb.empty()) v.push_back(s.verb);
  return v;
}

TEST(StatementReader, StatementsAreTheExactBytesUpToEachOperator) {
  const auto s = ReadAll("q\n1 0 0 1 72 72 cm");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].text, "q");
  EXPECT_EQ(s[0].verb, "q");
  EXPECT_EQ(s[1].text, "\n1 0 0 1 72 72 cm");
  EXPECT_EQ(ClassifyPDFVerb(s[1].verb.c_str()), kVerb_cm);
}

TEST(StatementReader, OperandsNeverEndAStatement) {
  const struct {
    const char* content;
    std::vector<std::string> texts;
  } cases[] = {
      {"/F1 12 Tf", {"/F1 12 Tf"}},
      {"/OC /MC0 BDC", {"/OC /MC0 BDC"}},
      {"true false null /X BDC", {"true false null /X BDC"}},
      {"((a)b\\)c) Tj", {"((a)b\\)c) Tj"}},
      {"% note\nq Q", {"% note\nq", " Q"}},
      {"<414243> Tj [(a) 10 <42>] TJ", {"<414243> Tj", " [(a) 10 <42>] TJ"}},
      {"/P <</MCID 0>> BDC EMC", {"/P <</MCID 0>> BDC", " EMC"}},
      {"<~abc~> Tj", {"<~abc~> Tj"}},
      {"-.5 +3 .25 w", {"-.5 +3 .25 w"}},
      {"(%not a comment) Tj", {"(%not a comment) Tj"}},
  };
  for (const auto& c : cases) {
    const auto s = ReadAll(c.content);
    ASSERT_EQ(s.size(), c.texts.size()) << c.content;
    for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i].text, c.texts[i]) << c.content;
    EXPECT_EQ(Joined(s), c.content);
  }
}

TEST(StatementReader, TrailingTextComesBackWithoutOperator) {
  const auto s = ReadAll("q Q\n% end\n");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[2].verb, "");
  EXPECT_EQ(s[2].text, "\n% end\n");
  const auto dangling = ReadAll("1 0 0");
  ASSERT_EQ(dangling.size(), 1u);
  EXPECT_EQ(dangling[0].verb, "");
  EXPECT_TRUE(ReadAll("").empty());
  // Malformed text that runs to the end stays trailing text, read no further.
  for (const char* bad : {"(unclosed Tj", "<4142", "<<", ">", "<~abc", "/"}) {
    const auto t = ReadAll(bad);
    ASSERT_EQ(t.size(), 1u) << bad;
    EXPECT_EQ(t[0].text, bad);
    EXPECT_EQ(t[0].verb, "");
  }
}

TEST(StatementReader, InlineImageIsOneStatementEndingInEI) {
  const std::string image = "q BI /W 1 /H 1 /BPC 8 /CS /G ID \x7f EI Q";
  const auto s = ReadAll(image);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1].text, " BI /W 1 /H 1 /BPC 8 /CS /G ID \x7f EI");
  EXPECT_EQ(s[1].verb, "EI");
  EXPECT_EQ(ClassifyPDFVerb(s[1].verb.c_str()), kVerb_EI);
  EXPECT_EQ(s[2].text, " Q");

  // Binary data holding " EI " is found by the stated size.
  std::string tricky = "BI /W 4 /H 1 /BPC 8 /CS /G ID ";
  tricky += std::string(" EI ", 4);
  tricky += "\nEI Q";
  const auto t = ReadAll(tricky);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].text, tricky.substr(0, tricky.size() - 2));
  // A filtered image of unknown length: the first EI followed by content text.
  const std::string filtered = "BI /W 10 /H 10 /F /AHx /BPC 8 /CS /RGB ID 00ff00> EI 0 g";
  const auto f = ReadAll(filtered);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].verb, "EI");
  EXPECT_EQ(f[1].text, " 0 g");
  // An image without EI raises the reader's error instead of reading on.
  NextPDFStatementPtr reader(CreateNextPDFStatementInfo());
  const std::string noEnd = "BI /W 1 /H 1 ID x";
  OpenBytesForNextPDFStatement(reader.get(), noEnd.data(), noEnd.size());
  char buffer[100];
  ASInt32 length = sizeof buffer;
  char* verb = nullptr;
  try {
    NextPDFStatement(buffer, &length, &verb, reader.get(), false);
    ADD_FAILURE() << "no error";
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), ContentErrorInlineImage());
  }
}

TEST(StatementReader, LongStatementIsReadAgainIntoADoubledBuffer) {
  std::string longText = "q\n(" + std::string(1000, 'x') + ") Tj\nQ";
  const auto s = ReadAll(longText, 16);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1].text.size(), 1006u);
  EXPECT_EQ(Joined(s), longText);

  // Without the Ext form the too-long error comes with the position kept.
  NextPDFStatementPtr reader(CreateNextPDFStatementInfo());
  OpenBytesForNextPDFStatement(reader.get(), longText.data(), longText.size());
  char small[32];
  ASInt32 length = sizeof small;
  char* verb = nullptr;
  ASSERT_EQ(NextPDFStatement(small, &length, &verb, reader.get(), false), 0);
  length = sizeof small;
  try {
    NextPDFStatement(small, &length, &verb, reader.get(), false);
    ADD_FAILURE() << "no error";
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), ContentErrorStatementTooLong());
  }
  std::vector<char> big(4096);
  length = static_cast<ASInt32>(big.size());
  ASSERT_EQ(NextPDFStatement(big.data(), &length, &verb, reader.get(), false), 0);
  EXPECT_EQ(std::string(verb), "Tj");
  // At least two bytes of room must remain after the statement's bytes.
  const std::string q = "q";
  OpenBytesForNextPDFStatement(reader.get(), q.data(), q.size());
  length = 2;
  EXPECT_THROW(NextPDFStatement(small, &length, &verb, reader.get(), false), HostException);
  length = 3;
  EXPECT_EQ(NextPDFStatement(small, &length, &verb, reader.get(), false), 0);
  EXPECT_EQ(length, 1);
}

TEST(StatementReader, RawModeMakesDelimitersPlainBytes) {
  NextPDFStatementPtr reader(CreateNextPDFStatementInfo());
  const std::string text = "(a EI";
  OpenBytesForNextPDFStatement(reader.get(), text.data(), text.size());
  char buffer[64];
  ASInt32 length = sizeof buffer;
  char* verb = nullptr;
  ASSERT_EQ(NextPDFStatement(buffer, &length, &verb, reader.get(), true), 0);
  EXPECT_STREQ(verb, "a");
}

// Reading without copying sees the very statements and operators the
// buffered reader copies out, the trailing text included.
TEST(StatementReader, ViewsAreTheStatementsTheBufferedReaderCopies) {
  const std::string image = std::string("BI /W 4 /H 1 /BPC 8 /CS /G ID ") +
                            std::string(
                                "\0\xff"
                                "EI",
                                4) +
                            " EI";
  for (const std::string& content :
       {std::string("q\n1 0 0 1 72 72 cm\n0 0 10 10 re f Q"), std::string("% note\n(a ) Q) Tj [1 (b) 2] TJ 3 4"),
        std::string("q ") + image + " Q 0 1 -1 0 612 0 cm", std::string("ID (a EI b"),
        std::string("<</A 1>> BDC <41> Tj"), std::string("  \n"), std::string()}) {
    NextPDFStatementPtr reader(CreateNextPDFStatementInfo());
    OpenBytesForNextPDFStatement(reader.get(), content.data(), content.size());
    std::vector<Statement> viewed;
    bool raw = false;
    std::string_view text, op;
    while (NextPDFStatementView(reader.get(), raw, &text, &op) == 0) {
      viewed.push_back({std::string(text), std::string(op)});
      if (raw) {
        if (op == "EI") raw = false;
      } else if (op == "ID") {
        raw = true;
      }
    }
    EXPECT_TRUE(op.empty());
    if (!text.empty()) viewed.push_back({std::string(text), ""});
    const std::vector<Statement> copied = ReadAll(content);
    ASSERT_EQ(viewed.size(), copied.size()) << content;
    for (std::size_t i = 0; i < copied.size(); ++i) {
      EXPECT_EQ(viewed[i].text, copied[i].text) << content;
      EXPECT_EQ(viewed[i].verb, copied[i].verb) << content;
    }
  }
}

TEST(StatementReader, OperatorsAgreeWithQpdfTokenizer) {
  const char* contents[] = {
      "q\n1 0 0 1 72 72 cm\nBT /F1 12 Tf 10 20 Td (Hello (nested) \\) world) Tj ET Q",
      "0.5 g 0 0 100 100 re f* [1 2] 0 d 1 J 2 j 3 M /GS0 gs",
      "BT [(A) -120 (B)] TJ 5 TL T* (x) ' 1 2 (y) \" ET",
      "/CS0 cs 0.1 0.2 0.3 scn /P <</MCID 3 /Alt (a>b)>> BDC EMC",
      "q BI /W 2 /H 2 /BPC 8 /CS /G ID abcd EI Q",
      // Filtered data that runs straight into its EI.
      "q BI /W 1 /H 1 /BPC 8 /CS /G /F /AHx ID 7f>EI Q 0 g",
      "% comment\n10 10 m 20 20 l S\n% trailing",
      "1 0 0 1 0 0 cm /Im1 Do <00ff> Tj",
  };
  for (const char* c : contents) {
    const auto s = ReadAll(c);
    EXPECT_EQ(Verbs(s), QpdfOperators(c)) << c;
    EXPECT_EQ(Joined(s), c);
  }
}

TEST(StatementReader, ManyInlineImagesWithBinaryDataAreReadInLinearTime) {
  // 64,000 run-length images, each followed within a few bytes by the next
  // one's binary data: every EI is found from its own image, without reading
  // on to the end of the content for each.
  const std::string image("BI /IM true /W 1 /H 1 /F /RL ID \x00\x80\x80 EI\n", 39);
  std::string content;
  for (int i = 0; i < 64000; ++i) content += image;
  content += "0 g";
  const double start = ThreadCpuSeconds();
  const auto s = ReadAll(content);
  const double seconds = ThreadCpuSeconds() - start;
  ASSERT_EQ(s.size(), 64001u);
  EXPECT_EQ(s[0].text, image.substr(0, image.size() - 1));
  EXPECT_EQ(s[63999].verb, "EI");
  EXPECT_EQ(s[64000].text, "\n0 g");
  EXPECT_EQ(Joined(s), content);
  EXPECT_LT(seconds, 10.0);
}

TEST(StatementReader, InlineImageEndIsLookedForAheadWithinABound) {
  struct Case {
    const char* name;
    std::string content;
    std::size_t imageLength;  // of the first statement
  };
  const std::string binary("\x01\x02\x03", 3);
  const std::string head = "BI /W 9 /H 9 /F /AHx ID ";
  const std::string a85 = "BI /W 4 /H 4 /BPC 8 /CS /G /F [/A85 /Fl] ID\n";
  const std::vector<Case> cases = {
      // The first free-standing EI is followed by binary data, a later one by content.
      {"later-is-better", head + "00 EI " + binary + " EI Q", head.size() + 6 + 3 + 3},
      // No EI followed by content within the look-ahead: the first one ends the image.
      {"beyond-look-ahead", head + "00 EI " + binary + std::string(5000, 'x') + " EI Q", head.size() + 5},
      // Another image right after: its data is binary, yet the EI is the end.
      {"next-image", head + "00 EI\nBI /W 1 /H 1 /F /RL ID " + binary + " EI", head.size() + 5},
      // "EI" inside a word is not the end.
      {"inside-word", head + "00 EIX EI Q", head.size() + 9},
      // Data that runs straight into its EI, with content after it.
      {"joined", head + "00>EI Q", head.size() + 5},
      {"joined-binary", head + binary + "EI 0 0 m", head.size() + 5},
      // A joined EI followed by more data (a word of letters and digits) is
      // not the end; the free-standing one after it is.
      {"joined-then-data", head + "0A1EI x9z EI Q", head.size() + 12},
      // So is a free-standing EI: its next ten tokens must read as content.
      {"free-standing-then-data", head + "00\nEI x9z\nEI Q", head.size() + 12},
      // ASCIIHex data ends at its ">": ten tokens of numbers and a word after
      // an EI before it do not end it.
      {"hex-end-mark", head + "00 EI 11 22 33 44 55 66 77 88 99 aa> EI Q", head.size() + 39},
      // ASCII85 data ends at its "~>"; both letters of EI are in its
      // alphabet, and an EI after a line break inside it is data.
      {"ascii85-end-mark", a85 + "87cUR\nEI D]i,\"Ebo80~>\nEI Q BT (after) Tj ET", a85.size() + 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = ReadAll(c.content);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0].verb, "EI");
    EXPECT_EQ(s[0].text.size(), c.imageLength);
    EXPECT_EQ(Joined(s), c.content);
  }
}

// Where a literal string opened at `open` closes, read byte by byte as a
// tokenizer reads it; npos when it runs to the end.
std::size_t StringEndByteByByte(const std::string& d, std::size_t open) {
  int depth = 0;
  for (std::size_t p = open; p < d.size();) {
    const char b = d[p++];
    if (b == '\\') {
      ++p;
    } else if (b == '(') {
      ++depth;
    } else if (b == ')' && --depth == 0) {
      return p;
    }
  }
  return std::string::npos;
}

// An EI glued to the data before it ends the image when the string after it
// closes and content follows: the reader finds where each string closes
// from depths summed once for the stream, however the string nests, escapes
// its brackets or backslashes (a run of them before the "(" too) and crosses
// the blocks the sums are kept in. Random strings of brackets, backslashes
// and letters, cut where they close (content follows) or left open.
TEST(StatementReader, GluedEIEndsTheImageWhereItsStringCloses) {
  std::uint32_t seed = 2024;
  const auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % below;
  };
  const std::string head = "BI /W 9 /H 9 /F /AHx ID 0EI";
  const char alphabet[] = {'(', ')', '\\', 'x', ' ', '('};
  int closed = 0, open = 0;
  for (int round = 0; round < 400; ++round) {
    // A word of backslashes before the string (after a blank: EI must end its word).
    const std::string backslashes = next(2) == 0 ? "" : " " + std::string(next(4), '\\');
    std::string body = "(";
    const std::size_t length = next(3) == 0 ? next(1200) : next(40);
    for (std::size_t i = 0; i < length; ++i) body += alphabet[next(sizeof alphabet)];
    const std::size_t end = StringEndByteByByte(body, 0);
    std::string content = head + backslashes;
    if (end != std::string::npos) {
      content += body.substr(0, end) + " Q BT ET EI\nQ";
      ++closed;
    } else {
      content += body + " Q EI\nQ";
      ++open;
    }
    SCOPED_TRACE("round " + std::to_string(round) + ": " + content);
    const auto s = ReadAll(content);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0].verb, "EI");
    // A closed string with content after it ends the image at the glued EI
    // (a backslash before the string is a word of no letters); an open one
    // leaves it to the free-standing EI at the end.
    const std::size_t expected = end != std::string::npos ? head.size() : content.size() - 2;
    EXPECT_EQ(s[0].text.size(), expected);
    EXPECT_EQ(Joined(s), content);
  }
  EXPECT_GT(closed, 50);
  EXPECT_GT(open, 50);
}

TEST(StatementReader, StreamsBeyondTheLimitAreRefused) {
  SetContentStreamLimit(1 << 20);
  const std::string exact(1 << 20, ' ');
  const std::string over = exact + "q";
  for (const std::string* content : {&exact, &over}) {
    NextPDFStatementPtr reader(CreateNextPDFStatementInfo());
    ASStm stm = ASMemStmRdOpen(content->data(), static_cast<ASUns32>(content->size()));
    if (content == &exact) {
      OpenStmForNextPDFStatement(reader.get(), CosObj{}, stm);
      EXPECT_EQ(reader->data.size(), exact.size());
    } else {
      try {
        OpenStmForNextPDFStatement(reader.get(), CosObj{}, stm);
        ADD_FAILURE() << "no error";
      } catch (const HostException& e) {
        EXPECT_EQ(e.code(), ContentErrorStreamTooLarge());
      }
      EXPECT_TRUE(reader->data.empty());
    }
    CloseNextPDFStatementInfo(reader.get());
  }
  SetContentStreamLimit(0);
  EXPECT_EQ(ContentStreamLimit(), kDefaultContentStreamLimit);
}

}  // namespace
