// Standalone driver for the fuzz targets, for builds without libFuzzer: with
// file arguments it runs each file once (the seed and regression inputs in
// ctest); with "--seconds N [seed files...]" it mutates the seed inputs at
// random for N seconds and writes each input to fuzz-crash.bin before running
// it (so a crash leaves it behind).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pieces of the inputs the targets read: content streams, order lists, XML
// and scripts.
const char* const kPieces[] = {"q",  "Q",    " ",   "\n",  "(",  ")",    "\\", "<",     ">",      "<<",   ">>",
                               "<~", "~",    "[",   "]",   "/",  "%",    "BI", "ID",    "EI",     "BT",   "ET",
                               "cm", "Tj",   "1",   "-.5", "#",  "true", "..", ",",     "*",      "x",    "&amp;",
                               "&#", "<!--", "-->", "</",  "/>", "=\"",  "\"", "<?xml", "answer", "open", "999999999"};

std::string Mutate(std::string s, std::mt19937_64& rng) {
  const int steps = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < steps; ++i) {
    const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 4) {
      case 0: s.insert(at, kPieces[rng() % std::size(kPieces)]); break;
      case 1: s.insert(at, 1, static_cast<char>(rng() % 256)); break;
      case 2:
        if (!s.empty() && at < s.size()) s.erase(at, 1 + rng() % 4);
        break;
      default:
        if (!s.empty() && at < s.size()) s[at] = static_cast<char>(rng() % 256);
        break;
    }
  }
  if (s.size() > 4096) s.resize(4096);  // bytes, not text
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--seconds") == 0) {
    const double seconds = std::atof(argv[2]);
    std::vector<std::string> corpus;
    for (int i = 3; i < argc; ++i) corpus.push_back(ReadFile(argv[i]));
    if (corpus.empty()) corpus.push_back("");
    std::mt19937_64 rng(std::random_device{}());
    const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    while (std::chrono::steady_clock::now() < stop) {
      std::string input = Mutate(corpus[rng() % corpus.size()], rng);
      {
        std::ofstream out("fuzz-crash.bin", std::ios::binary | std::ios::trunc);
        out << input;
      }
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
      if (corpus.size() < 256 && rng() % 16 == 0) corpus.push_back(input);
      ++runs;
    }
    std::remove("fuzz-crash.bin");
    std::printf("fuzz: %ld runs in %.0f seconds, no finding\n", runs, seconds);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string input = ReadFile(argv[i]);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  }
  std::printf("fuzz: %d inputs ran\n", argc - 1);
  return 0;
}
