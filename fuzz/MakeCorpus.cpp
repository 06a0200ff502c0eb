// Writes the fuzzers' seed files: a few small, varied VQF headers, each behind the knob
// bytes its fuzzer decodes first, and inputs for apply, JSON and CSV, as show prints them
// and as people get them wrong. Usage: belvane-make-corpus DIRECTORY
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

// apply's inputs: whole show output in each of its forms, each kind of value right and
// wrong, and JSON cut short or none at all.
std::vector<std::string> ApplyInputs() {
  const std::string object =
      R"({"file": "caf\ufffd.vqf", "file_base64": "Y2Fm6S52cWY=", "title": "Title", "author": "A\u00e9", )"
      R"("copyright": "", "comment": "one\r\ntwo", "filename": "song.vqf", "has_file_chunk": true, )"
      R"("genre": "Jazz", "header_ptr": "DATA", "version": "97012000", "channels": 2, "bitrate_kbps": 96, )"
      R"("kbps_per_channel": 48, "sample_rate": 44100, "duration": 4.008, )"
      R"("chunks": [{"id": "COMM", "offset": 16, "length": 12}, {"id": "\u0000\u0000\u0000\u0000", )"
      R"("offset": 28, "length": 0, "count": 4}], "chunks_cut": false, "error": null})";
  const std::string small = R"({"file": "b.vqf", "title": null, "track": "01"})";
  return {
      "[\n  " + object + ",\n  " + small + "\n]\n",
      object + "\n" + small + "\n",
      "[" + small + "]\n[]\n[" + object + "]",
      R"([{"file": "a.vqf", "bogus": 1, "title": 5, "title": "x", "channels": 2.5, "duration": "long"}])",
      R"([1, [], {"file_base64": "not base64"}, {"file": ""}, {"file": "a\u0000b"}, {"title": "t"}])",
      R"({"file": "a.vqf", "channels": 18446744073709551615, "sample_rate": 4.41e4, "bitrate_kbps": -0})",
      R"({"file": "a.vqf", "title": "\u65e5", "header_ptr": "(c) ", "version": null, "error": "Disk full"})",
      R"([{"file": "a.vqf", "chunks": "any", "chunks_cut": {"x": [1]}}, {"file": "b.vqf")",
      "\xEF\xBB\xBF[{\"file\": \"a.vqf\"}]",
      "  \n \"just a text\"",
      "",
  };
}

// apply --csv's inputs: show --csv's output, as a spreadsheet saves it again, each kind of
// cell right and wrong, and CSV that is not.
std::vector<std::string> ApplyCsvInputs() {
  const std::string header =
      "file,file_base64,title,author,copyright,comment,filename,has_file_chunk,album,header_ptr,version,"
      "channels,bitrate_kbps,kbps_per_channel,sample_rate,duration,chunks,chunks_cut,error\n";
  const std::string row =
      "caf\xef\xbf\xbd.vqf,Y2Fm6S52cWY=,Title,A\xc3\xa9,,\"one\r\ntwo\",song.vqf,true,,DATA,97012000,2,96,48,"
      "44100,4.008,\"[{\"\"id\"\": \"\"COMM\"\", \"\"offset\"\": 16, \"\"length\"\": 12}]\",false,\n";
  return {
      header + row + "b.vqf,,,,,,,false,Live,COMM,,,,,,,[],false,Disk full\n",
      "\xEF\xBB\xBF\"title\",\"file\",\"comment\"\r\n\"A, \"\"B\"\"\",\"a.vqf\",\"x\ny\"\r\n\r\n",
      "file,channels,duration,has_file_chunk,title\na.vqf,2.5,long,yes,\xe6\x97\xa5\nb.vqf,-0,1e-400,TRUE,"
      "01\n",
      "file,titel,title,title\na.vqf,x\n",
      "title\nx\n",
      "file,title\na.vqf\nb.vqf,\"x\"y\nc.vqf,say \"hi\"\n",
      "file,comment\na.vqf,\"never closed\n",
      "file\n\na.vqf\ry\n",
      "",
  };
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
  std::filesystem::create_directories(root / "apply");
  std::filesystem::create_directories(root / "apply_csv");
  const auto seeds = SeedFiles();
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const std::string name = "seed-" + std::to_string(i);
    WriteSeed(root / "read" / name, std::string(1, static_cast<char>(i % 4)) + seeds[i]);
    WriteSeed(root / "rewrite" / name, RewriteKnobs(i) + seeds[i]);
  }
  const auto inputs = ApplyInputs();
  for (std::size_t i = 0; i < inputs.size(); ++i)
    WriteSeed(root / "apply" / ("seed-" + std::to_string(i)),
              std::string(1, static_cast<char>(i % 8)) + inputs[i]);
  const auto rows = ApplyCsvInputs();
  for (std::size_t i = 0; i < rows.size(); ++i)
    WriteSeed(root / "apply_csv" / ("seed-" + std::to_string(i)),
              std::string(1, static_cast<char>(i % 8)) + rows[i]);
  return 0;
}
