// The input documents of the default file system are read through: it must
// answer every call as the PDF library's buffer input answers it for the same
// bytes, across its block boundaries, at the end of the file and past it.
#include <gtest/gtest.h>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include "host/HostDocument.h"

namespace {

// Bytes with end-of-line runs of every kind and long stretches without any,
// so that searches and reads cross the 64 KiB blocks.
std::string SampleBytes() {
  std::mt19937 random(7);
  std::string bytes;
  while (bytes.size() < 300000) {
    const int kind = static_cast<int>(random() % 6);
    if (kind == 0) bytes += "\r\n";
    else if (kind == 1) bytes += "\n\n\r";
    else if (kind == 2) bytes += '\r';
    else if (kind == 3) bytes.append(static_cast<std::size_t>(random() % 90000), 'x');
    else bytes.append(static_cast<std::size_t>(random() % 200), static_cast<char>('a' + random() % 26));
  }
  return bytes + "tail without an end of line";
}

std::string WriteTemporary(const std::string& bytes) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("zv-fileinput-" + std::to_string(getpid()))).string();
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace

TEST(HostFileInput, AnswersAsTheBufferInputDoesForTheSameBytes) {
  const std::string bytes = SampleBytes();
  const std::string path = WriteTemporary(bytes);
  auto* buffer = new Buffer(bytes.size());
  std::memcpy(buffer->getBuffer(), bytes.data(), bytes.size());
  BufferInputSource model("model", buffer, true);
  const std::shared_ptr<InputSource> file = zvhost::NewFileInputSource(path);
  const auto size = static_cast<qpdf_offset_t>(bytes.size());

  std::mt19937 random(11);
  const std::size_t lengths[] = {0, 1, 7, 128, 5000, 65535, 65536, 70000, 250000};
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    switch (random() % 7) {
      case 0: {  // seek anywhere from the start, including past the end
        const qpdf_offset_t to = static_cast<qpdf_offset_t>(random() % static_cast<unsigned>(size + 1000));
        model.seek(to, SEEK_SET);
        file->seek(to, SEEK_SET);
        break;
      }
      case 1: {  // seek from the end or from here, never before the start
        const qpdf_offset_t back = static_cast<qpdf_offset_t>(random() % 70000);
        if (random() % 2 == 0) {
          model.seek(-back, SEEK_END);
          file->seek(-back, SEEK_END);
        } else if (model.tell() >= back) {
          model.seek(-back, SEEK_CUR);
          file->seek(-back, SEEK_CUR);
        }
        break;
      }
      case 2:
      case 3: {
        const std::size_t length = lengths[random() % std::size(lengths)];
        std::string a(length, '\0'), b(length, '\0');
        const std::size_t got = model.read(a.data(), length);
        ASSERT_EQ(file->read(b.data(), length), got);
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), got));
        break;
      }
      case 4: ASSERT_EQ(file->findAndSkipNextEOL(), model.findAndSkipNextEOL()); break;
      case 5:
        model.unreadCh('?');
        file->unreadCh('?');
        break;
      default: ASSERT_EQ(file->readLine(100), model.readLine(100)); break;
    }
    ASSERT_EQ(file->tell(), model.tell());
    ASSERT_EQ(file->getLastOffset(), model.getLastOffset());
  }
  file->rewind();
  EXPECT_EQ(file->tell(), 0);
  EXPECT_THROW(file->seek(-1, SEEK_SET), std::runtime_error);
  EXPECT_THROW(file->seek(-size - 1, SEEK_END), std::runtime_error);
  EXPECT_THROW(file->seek(std::numeric_limits<qpdf_offset_t>::min(), SEEK_CUR), std::runtime_error);
  EXPECT_EQ(file->tell(), 0);  // a refused seek leaves the position where it was
  std::filesystem::remove(path);
}

TEST(HostFileInput, AFileThatShrinksWhileOpenReadsAsEndingThere) {
  const std::string path = WriteTemporary(std::string(200000, 'z'));
  const std::shared_ptr<InputSource> file = zvhost::NewFileInputSource(path);
  char bytes[16];
  ASSERT_EQ(file->read(bytes, sizeof bytes), sizeof bytes);
  ASSERT_EQ(truncate(path.c_str(), 100000), 0);
  file->seek(150000, SEEK_SET);
  EXPECT_EQ(file->read(bytes, sizeof bytes), 0u);
  EXPECT_EQ(file->getLastOffset(), 100000);
  EXPECT_EQ(file->findAndSkipNextEOL(), 100000);
  std::filesystem::remove(path);
  EXPECT_THROW(zvhost::NewFileInputSource(path), HostException);
}
