// Growth of the readers of content streams: the statement reader over plain
// statements and over inline images whose data holds many "EI" (each starts
// a check of the tokens after it), the stream editor that every content
// change goes through, and the check of a form's content for the resources
// it needs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GrowthSupport.h"
#include "engine/ResourceMerge.h"
#include "pdf/StatementReader.h"
#include "pdf/StreamEdit.h"

namespace {

std::string Repeated(const std::string& piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// Reads every statement of the content; answers how many there were.
std::size_t CountStatements(const std::string& content) {
  NextPDFStatementPtr reader(CreateNextPDFStatementInfo());
  OpenBytesForNextPDFStatement(reader.get(), content.data(), content.size());
  std::size_t statements = 0;
  std::string_view statement, op;
  while (NextPDFStatementView(reader.get(), false, &statement, &op) == 0) ++statements;
  return statements;
}

// An inline image whose data is `size` copies of the piece and the tail,
// then a free-standing "EI" and a text: the image must end there, so the
// reader finds five statements (the image, "BT", "Tf", "Tj", "ET"). The tail
// makes every check of the tokens after a glued "EI" fail only after it has
// read the piece's string or comment.
growth::Prepare ImageData(const std::string& piece, const std::function<std::string(std::size_t)>& tail) {
  return [piece, tail](std::size_t size) {
    const std::string content = "BI /W 1 /H 1 /BPC 8 /CS /G /F /AHx ID " + Repeated(piece, size) + tail(size) +
                                " EI\nBT /F1 12 Tf (after) Tj ET\n";
    return [content] { EXPECT_EQ(CountStatements(content), 5u); };
  };
}

TEST(GrowthContent, StatementsAndInlineImages) {
  growth::ExpectLinear(
      "content statements",
      [](std::size_t size) {
        const std::string content = Repeated("q 1 0 0 1 10 20 cm BT /F1 12 Tf (text) Tj ET Q\n", size);
        return [content, size] { EXPECT_EQ(CountStatements(content), 7 * size); };
      },
      2000);
  growth::ExpectLinear(
      "many small inline images",
      [](std::size_t size) {
        const std::string content = Repeated("BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI\n", size);
        return [content, size] { EXPECT_EQ(CountStatements(content), size); };
      },
      2000);
  // "EI" glued to the data before it (no white space between), followed by
  // a string, hex string or comment: each check of the ten tokens after
  // such an "EI" read to the string's end, the end of the data or the line.
  const auto none = [](std::size_t) { return std::string(); };
  growth::ExpectLinear("inline image data of 0EI( (strings that never close)", ImageData("0EI(", none), 3000);
  growth::ExpectLinear("inline image data of 0EI( closed at its end",
                       ImageData("0EI(", [](std::size_t size) { return std::string(size, ')') + " 0a"; }), 3000);
  growth::ExpectLinear("inline image data of 0EI< (hex strings that never close)", ImageData("0EI<", none), 3000);
  growth::ExpectLinear("inline image data of 0EI% (a comment to the line's end)",
                       ImageData("0EI%", [](std::size_t) { return std::string("\n0a"); }), 3000);
}

TEST(GrowthContent, StreamEditorAndResourceNames) {
  const std::string statement = "q 1 0 0 1 10 20 cm /Im1 Do BT /F1 12 Tf (text) Tj ET Q\n";
  growth::ExpectLinear(
      "stream editor (read only), with each statement's resource name",
      [&](std::size_t size) {
        const std::string content = Repeated(statement, size);
        return [content, size] {
          struct Counts {
            std::size_t statements = 0, named = 0;
          } counts;
          EditContentBytes(
              content,
              [](void* data, PDPage, char* buffer, ASInt32* length, ASInt32, char* opText, EPDFVerb) -> ASBool {
                auto* c = static_cast<Counts*>(data);
                ++c->statements;
                ASAtom category = ASAtomNull, name = ASAtomNull;
                if (StatementIsResource(buffer, buffer + *length, opText, &category, &name, nullptr, nullptr, nullptr))
                  ++c->named;
                return false;
              },
              &counts, true, nullptr);
          EXPECT_EQ(counts.statements, 8 * size);
          EXPECT_EQ(counts.named, 2 * size);
        };
      },
      1000);
}

}  // namespace
