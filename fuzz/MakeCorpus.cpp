// Writes the fuzzers' seed files: a few small, varied VQF headers, each behind the knob
// bytes its fuzzer decodes first. Usage: belvane-make-corpus DIRECTORY
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/VqfBuilder.h"

using namespace belvane::testing;

namespace {

std::vector<std::string> SeedFiles() {
  const std::string stream = PatternBytes(64);
  return {
      SampleVqf("Title", 64),
      VqfBuilder().Data(stream, 64).Build(),
      VqfBuilder().Comm(0, 20, 22).Add("NAME", "a").Add("NAME", "b").Data(stream).HeaderPointsAt(1).Build(),
      VqfBuilder().Add("COMM", "short").Add("AUTH", "x").Data(stream).Build(),
      VqfBuilder().Comm(-1, 96, 44).Add("FILE", "").Data(stream).HeaderSize(0).Build(),
      VqfBuilder().Comm(-2, -2147483647 - 1, 44).Add("COMT", "one\ntwo").Data(stream).Build(),
      VqfBuilder()
          .Add("(c) ", "c")
          .Add("(c)x", "not")
          .AddWithLength("XTRA", "", 0x80000000u)
          .Data(stream)
          .Build(),
      VqfBuilder().Comm(1, 96, 44).Add("NAME", "no data").Build(),
      VqfBuilder().Add("FILE", "song.vqf").Data("").HeaderSize(0xFFFFFFFFu).Build(),
      // Texts whose length has the top bit set hold no payload, kept or replaced.
      VqfBuilder()
          .AddWithLength("COMT", "", 0xFFFFFFFFu)
          .Add("NAME", "t")
          .AddWithLength("FILE", "", 0x80000000u)
          .Data(stream)
          .HeaderPointsAt(2)
          .Build(),
      VqfBuilder()
          .AddWithLength("AUTH", "", 0x80000000u)
          .Comm(1, 96, 44)
          .Data(stream)
          .HeaderPointsAt(1)
          .Build(),
      // Further tags, repeated, empty, with a negative length, and a run of empty chunks.
      VqfBuilder()
          .Add("ALBM", "one")
          .Comm(1, 96, 44)
          .Add("GENR", "")
          .Add("ALBM", "two")
          .AddWithLength("TRCK", "", 0x80000000u)
          .Add(std::string(8, '\0'), "")
          .Add(std::string(4, '\0'), "")
          .Add("WORD", "w")
          .Data(stream)
          .HeaderPointsAt(5)
          .Build(),
      VqfBuilder().Add("NAME", "t").Data(stream).Build().substr(0, 16) + std::string(200, '\0') + "NOTE",
  };
}

// Whole or short reads, the five tags changed with short texts, some removed, and of the
// further tags some written and some removed.
std::string RewriteKnobs(std::size_t index) {
  const char flags = static_cast<char>(index % 2 == 0 ? 0x3F : 0x15);
  std::string knobs{static_cast<char>(index % 3), flags, static_cast<char>(index % 7), 3, 2, 1, 4, 5};
  knobs += std::string("NewAuC") + "ab\r\n" + "f.vqf";
  knobs += static_cast<char>(index % 4 == 3 ? 0x02 : 0x00);
  for (std::size_t extra = 0; extra < 14; ++extra) {
    const std::size_t length = extra % 4;
    const bool change = (extra + index) % 3 == 0;
    const bool drop = (extra + index) % 5 == 0;
    knobs += static_cast<char>((length << 2) | (drop ? 2 : 0) | (change ? 1 : 0));
    knobs += std::string(length, static_cast<char>('a' + extra));
  }
  return knobs;
}

void WriteSeed(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: belvane-make-corpus DIRECTORY\n";
    return 2;
  }
  const std::filesystem::path root = argv[1];
  std::filesystem::create_directories(root / "read");
  std::filesystem::create_directories(root / "rewrite");
  const auto seeds = SeedFiles();
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const std::string name = "seed-" + std::to_string(i);
    WriteSeed(root / "read" / name, std::string(1, static_cast<char>(i % 4)) + seeds[i]);
    WriteSeed(root / "rewrite" / name, RewriteKnobs(i) + seeds[i]);
  }
  return 0;
}
