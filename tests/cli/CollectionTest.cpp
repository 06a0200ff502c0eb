// `belvane-cli show` over a whole collection: folders walked with -r in the window's order,
// names read with --files-from, and every output form carrying each odd name exactly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileVersion.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane {
namespace {

using testing::ProcessOptions;
using testing::ProcessResult;
using testing::SampleVqf;
using Paths = std::vector<std::string>;

ProcessResult Cli(const std::vector<std::string>& args, const ProcessOptions& options = {}) {
  return testing::RunProcess(BELVANE_CLI_PATH, args, options);
}

std::string FromBase64(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    bits = (bits << 6) | static_cast<std::uint32_t>(kAlphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

// The bytes an object names: its file_base64 where it has one, else its file.
std::string NamedBy(const nlohmann::json& object) {
  if (object.contains("file_base64")) return FromBase64(object["file_base64"].get<std::string>());
  return object["file"].get<std::string>();
}

// A CSV's rows as a spreadsheet takes them apart: RFC 4180, rows ending in LF or CR LF.
std::vector<Paths> CsvRows(const std::string& text) {
  std::vector<Paths> rows(1, Paths(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::string& field = rows.back().back();
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += c;
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\n') {
      rows.emplace_back(1);
    } else if (c != '\r') {
      field += c;
    }
  }
  if (rows.back().size() == 1 && rows.back().front().empty()) rows.pop_back();
  return rows;
}

// The rows as LibreOffice saves them with every field quoted: a byte order mark first, each
// quote doubled, rows ending in CR LF.
std::string AsSpreadsheetSaves(const std::vector<Paths>& rows) {
  std::string text = "\xEF\xBB\xBF";
  for (const Paths& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      text += i == 0 ? "\"" : ",\"";
      for (const char c : row[i]) text += c == '"' ? std::string("\"\"") : std::string(1, c);
      text += '"';
    }
    text += "\r\n";
  }
  return text;
}

std::size_t ColumnOf(const Paths& header, const std::string& key) {
  return static_cast<std::size_t>(std::find(header.begin(), header.end(), key) - header.begin());
}

Paths NamesIn(const std::string& jsonLines) {
  Paths names;
  std::istringstream lines(jsonLines);
  for (std::string line; std::getline(lines, line);) names.push_back(NamedBy(nlohmann::json::parse(line)));
  return names;
}

// A tree of odd names. Each file's title is its name as given to Add, so an object shows
// which file it was read from.
class Collection : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"dir.vqf", "sub", "sub/inner", "Zeta", ".git", "empty"})
      ASSERT_EQ(::mkdir(Path(folder).c_str(), 0755), 0) << folder;
    for (const std::string name : {"b.vqf",
                                   "A.VQF",
                                   "\xc3\xbc"
                                   "ber.vqf",
                                   "caf\xe9.vqf",
                                   "with space.vqf",
                                   "new\nline.vqf",
                                   "-dash.vqf",
                                   "~TEMPORARY.VQF",
                                   "~temporary-02.vqf",
                                   "dir.vqf/in.vqf",
                                   "sub/z.vqf",
                                   "sub/inner/deep.vqf",
                                   "Zeta/a.vqf",
                                   "Zeta/.hidden.vqf",
                                   ".git/x.vqf",
                                   ".hidden.vqf",
                                   "~temporary.vqf",
                                   "~temporary-2.vqf",
                                   "notes.txt",
                                   "vqf"})
      Add(name);
    // Links to files, which a walk passes over: its target is reached under its own name.
    ASSERT_EQ(::symlink("b.vqf", Path("link.vqf").c_str()), 0);
    ASSERT_EQ(::symlink("sub/z.vqf", Path("0-link.vqf").c_str()), 0);
    // Followed, these would walk the tree again and again.
    ASSERT_EQ(::symlink(".", Path("loop").c_str()), 0);
    ASSERT_EQ(::symlink("..", Path("sub/up").c_str()), 0);
    ASSERT_EQ(::symlink("missing", Path("dangling.vqf").c_str()), 0);
  }

  std::string Path(const std::string& name) const { return dir.File(name); }
  void Add(const std::string& name) const { dir.Write(name, SampleVqf(name)); }

  // What -r takes from the tree, in its order: each folder's files, then its sub-folders,
  // no link followed.
  Paths Walked() const {
    Paths paths;
    for (const char* name :
         {"-dash.vqf", "~temporary-02.vqf", "~TEMPORARY.VQF", "A.VQF", "b.vqf", "caf\xe9.vqf",
          "new\nline.vqf",
          "\xc3\xbc"
          "ber.vqf",
          "with space.vqf", "dir.vqf/in.vqf", "sub/z.vqf", "sub/inner/deep.vqf", "Zeta/a.vqf"})
      paths.push_back(Path(name));
    return paths;
  }

  testing::TempDir dir;
};

TEST_F(Collection, RecursiveWalksEachFolderInTheWindowsOrderAndNothingElse) {
  const ProcessResult result = Cli({"show", "-r", "--jsonl", dir.Path()});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(NamesIn(result.out), Walked());
  // Each object was read from the file it names.
  std::istringstream lines(result.out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(nlohmann::json::parse(line)["title"], "-dash.vqf");
}

TEST_F(Collection, TheLongOptionAndAFolderGivenByALinkWalkAlike) {
  ASSERT_EQ(::symlink(dir.Path().c_str(), (dir.Path() + "-link").c_str()), 0);
  const ProcessResult viaLink = Cli({"show", "--recursive", "--jsonl", dir.Path() + "-link"});
  ::unlink((dir.Path() + "-link").c_str());
  EXPECT_EQ(viaLink.exitCode, 0) << viaLink.err;
  Paths expected;
  for (const std::string& path : Walked())
    expected.push_back(dir.Path() + "-link" + path.substr(dir.Path().size()));
  EXPECT_EQ(NamesIn(viaLink.out), expected);
}

TEST_F(Collection, AFolderWithoutRecursiveIsStillRefused) {
  const ProcessResult result = Cli({"show", "--jsonl", Path("sub")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(nlohmann::json::parse(result.out)["error"], "Not a regular file");
  EXPECT_EQ(Cli({"show", Path("sub")}).err, "belvane-cli: " + Path("sub") + ": Not a regular file\n");
}

TEST_F(Collection, NamesFromAListAreTakenInTheListsOrderAsTheyStand) {
  Paths given = Walked();
  std::reverse(given.begin(), given.end());
  // Named, a hidden file and a writer's own name are shown like any other.
  given.push_back(Path(".hidden.vqf"));
  given.push_back(Path("~temporary.vqf"));
  std::string zeroSeparated;
  for (const std::string& path : given) zeroSeparated += path + '\0';
  ProcessOptions input;
  input.input = zeroSeparated;
  const ProcessResult nulls = Cli({"show", "--jsonl", "--files-from=-", "-0"}, input);
  EXPECT_EQ(nulls.err, "");
  EXPECT_EQ(nulls.exitCode, 0);
  EXPECT_EQ(NamesIn(nulls.out), given);

  // One name a line, from a file; the arguments come first, and an empty line names nothing.
  Paths plain;
  std::string lines;
  for (const std::string& path : given) {
    if (path.find('\n') != std::string::npos) continue;
    plain.push_back(path);
    lines += path + "\n\n";
  }
  const std::string list = dir.Write("list.txt", lines);
  const ProcessResult fromFile = Cli({"show", "--jsonl", "--files-from", list, Path("b.vqf")});
  EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
  plain.insert(plain.begin(), Path("b.vqf"));
  EXPECT_EQ(NamesIn(fromFile.out), plain);

  // With -r a listed folder is walked.
  input.input = Path("sub") + '\0';
  EXPECT_EQ(NamesIn(Cli({"show", "--jsonl", "-r", "--null", "--files-from=-"}, input).out),
            (Paths{Path("sub/z.vqf"), Path("sub/inner/deep.vqf")}));
  // Named, a file and a link to it are each taken as given.
  EXPECT_EQ(NamesIn(Cli({"show", "--jsonl", Path("b.vqf"), Path("link.vqf")}).out),
            (Paths{Path("b.vqf"), Path("link.vqf")}));
}

TEST_F(Collection, ANameThatIsNotUtf8KeepsItsBytesInEveryForm) {
  const std::string odd = Path("caf\xe9.vqf");
  const nlohmann::json object = nlohmann::json::parse(Cli({"show", "--jsonl", odd}).out);
  EXPECT_EQ(object["file"], dir.Path() + "/caf\uFFFD.vqf");
  EXPECT_EQ(NamedBy(object), odd);
  // Only such a name has the key.
  EXPECT_FALSE(nlohmann::json::parse(Cli({"show", "--jsonl",
                                          Path("\xc3\xbc"
                                               "ber.vqf")})
                                         .out)
                   .contains("file_base64"));

  const ProcessResult templated =
      Cli({"show", "--format=%{file_base64}|%{file}|%{title}\\n", odd, Path("b.vqf")});
  EXPECT_EQ(templated.exitCode, 0) << templated.err;
  std::istringstream lines(templated.out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  const std::size_t bar = line.find('|');
  EXPECT_EQ(FromBase64(line.substr(0, bar)), odd);
  // A template prints the name's bytes as they stand, and a title as show prints one.
  EXPECT_EQ(line.substr(bar), "|" + odd + "|caf\u00E9.vqf");
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "|" + Path("b.vqf") + "|b.vqf");
}

TEST_F(Collection, EveryFormListsTheSameFilesInTheSameOrder) {
  const Paths walked = Walked();
  const nlohmann::json array = nlohmann::json::parse(Cli({"show", "-r", "--json", dir.Path()}).out);
  Paths fromArray;
  for (const auto& object : array) fromArray.push_back(NamedBy(object));
  EXPECT_EQ(fromArray, walked);

  // One template line a file, its name's bytes spelled in Base64 or as they stand.
  const ProcessResult templated = Cli({"show", "-r", "--format=%{file_base64}\\t%{title}\\n", dir.Path()});
  std::istringstream lines(templated.out);
  Paths titles;
  for (std::string line; std::getline(lines, line);) titles.push_back(line.substr(line.find('\t') + 1));
  Paths expectedTitles;
  for (const std::string& path : walked) {
    std::string title = path.substr(dir.Path().size() + 1);
    // As show prints a text: its controls spelled out, so each file keeps to its line.
    if (const std::size_t newline = title.find('\n'); newline != std::string::npos)
      title.replace(newline, 1, "\\x0A");
    // The title is stored in Windows-1252, where these bytes are "Ã¼" and "é".
    if (title == "caf\xe9.vqf") title = "caf\u00E9.vqf";
    if (title ==
        "\xc3\xbc"
        "ber.vqf")
      title = "\u00C3\u00BCber.vqf";
    expectedTitles.push_back(title);
  }
  EXPECT_EQ(titles, expectedTitles);

  // The text form heads each file with its name, controls spelled out.
  const ProcessResult text = Cli({"show", "-r", dir.Path()});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  std::size_t at = 0;
  for (const std::string& path : walked) {
    std::string shown = path;
    if (const std::size_t newline = shown.find('\n'); newline != std::string::npos)
      shown.replace(newline, 1, "\\x0A");
    at = text.out.find((at == 0 ? "" : "\n\n") + shown + "\n", at);
    ASSERT_NE(at, std::string::npos) << shown;
  }
}

// What show printed, given back unedited, writes nothing: not a name that is not UTF-8, not
// one with a line break, not one that begins with "-", and not as several arrays or JSON
// Lines, as xargs and --jsonl give them.
TEST_F(Collection, ShowsOutputAppliedUneditedWritesNothing) {
  const Paths walked = Walked();
  std::vector<testing::FileVersion> before;
  for (const std::string& path : walked) before.push_back(testing::FileVersionOf(path));
  const std::vector<std::string> names = testing::Names(dir.Path());
  const std::size_t half = walked.size() / 2;
  Paths first(walked.begin(), walked.begin() + static_cast<std::ptrdiff_t>(half));
  Paths second(walked.begin() + static_cast<std::ptrdiff_t>(half), walked.end());
  const auto showOf = [](const std::string& form, Paths paths) {
    paths.insert(paths.begin(), {"show", form, "--"});
    return Cli(paths).out;
  };
  const std::pair<const char*, std::string> inputs[] = {
      {"one array", Cli({"show", "-r", "--json", dir.Path()}).out},
      {"JSON Lines", Cli({"show", "-r", "--jsonl", dir.Path()}).out},
      {"two arrays", showOf("--json", first) + showOf("--json", second)},
  };
  for (const auto& [what, json] : inputs) {
    SCOPED_TRACE(what);
    ProcessOptions input;
    input.input = json;
    const ProcessResult applied = Cli({"apply", "-"}, input);
    EXPECT_EQ(applied.err, "");
    EXPECT_EQ(applied.exitCode, 0);
    std::istringstream lines(applied.out);
    std::size_t unchanged = 0;
    for (std::string line; std::getline(lines, line);) unchanged += line.rfind("unchanged ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(unchanged, walked.size()) << applied.out;
    for (std::size_t i = 0; i < walked.size(); ++i)
      EXPECT_EQ(testing::FileVersionOf(walked[i]), before[i]) << walked[i];
  }
  // Nothing was left behind or renamed.
  EXPECT_EQ(testing::Names(dir.Path()), names);
}

TEST_F(Collection, AFolderThatCannotBeReadIsReportedAndTheRestShown) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may run the companion as another user";
  constexpr int kOtherUser = 1000;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const std::string closed = testing::FolderClosedToOthers(dir.Path());
  if (!closed.empty()) GTEST_SKIP() << "another user cannot enter " << closed << ", where $TMPDIR leads";
  for (const char* name : {"sub", "sub/inner", "dir.vqf", "Zeta"})
    ASSERT_EQ(::chmod(Path(name).c_str(), 0755), 0);
  ASSERT_EQ(::chmod(Path("sub").c_str(), 0700), 0);
  ProcessOptions asOther;
  asOther.user = kOtherUser;
  const ProcessResult result =
      Cli({"show", "-r", "--jsonl", Path("dir.vqf"), Path("sub"), Path("Zeta")}, asOther);
  EXPECT_EQ(result.err, "belvane-cli: " + Path("sub") + ": File access denied\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(NamesIn(result.out), (Paths{Path("dir.vqf/in.vqf"), Path("Zeta/a.vqf")}));
}

TEST_F(Collection, AListThatCannotBeReadRefusesTheCommand) {
  const ProcessResult missing = Cli({"show", "--json", "--files-from", Path("no-list.txt"), Path("b.vqf")});
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "belvane-cli: " + Path("no-list.txt") + ": File not found\n");
  EXPECT_EQ(missing.exitCode, 2);

  const std::pair<std::vector<std::string>, const char*> usage[] = {
      {{"show"}, "nothing named"},
      {{"show", "-r"}, "nothing named to walk"},
      {{"show", "-0", Path("b.vqf")}, "-0 without a list"},
  };
  for (const auto& [args, what] : usage) {
    const ProcessResult result = Cli(args);
    EXPECT_EQ(result.exitCode, 2) << what;
    EXPECT_EQ(result.out, "") << what;
    EXPECT_NE(result.err, "") << what;
  }
}

TEST_F(Collection, AnEmptyListOrFolderShowsNoFile) {
  ProcessOptions nothing;
  nothing.input = "";
  const ProcessResult json = Cli({"show", "--json", "--files-from=-"}, nothing);
  EXPECT_EQ(json.out, "[]\n");
  EXPECT_EQ(json.exitCode, 0);
  const ProcessResult csv = Cli({"show", "-r", "--csv", Path("empty")});
  EXPECT_EQ(csv.exitCode, 0);
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 1) << csv.out;
}

// show --csv edited in a spreadsheet and saved, applied back: unedited it writes nothing,
// as printed or as saved; edited, each file named, odd bytes and all, gets its own row's
// texts, commas, quotes and line breaks included.
TEST_F(Collection, ShowsCsvEditedInASpreadsheetIsAppliedToEachFile) {
  const Paths walked = Walked();
  std::vector<testing::FileVersion> before;
  for (const std::string& path : walked) before.push_back(testing::FileVersionOf(path));
  const std::string printed = Cli({"show", "-r", "--csv", dir.Path()}).out;
  std::vector<Paths> rows = CsvRows(printed);
  ASSERT_EQ(rows.size(), walked.size() + 1) << printed;
  const auto apply = [](const std::string& csv) {
    ProcessOptions input;
    input.input = csv;
    return Cli({"apply", "--csv", "-"}, input);
  };
  for (const std::string& csv : {printed, AsSpreadsheetSaves(rows)}) {
    const ProcessResult applied = apply(csv);
    EXPECT_EQ(applied.err, "");
    EXPECT_EQ(applied.exitCode, 0);
    for (std::size_t i = 0; i < walked.size(); ++i)
      EXPECT_EQ(testing::FileVersionOf(walked[i]), before[i]) << walked[i];
  }

  const std::size_t title = ColumnOf(rows[0], "title");
  const std::size_t comment = ColumnOf(rows[0], "comment");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    rows[i][title] = "Edited, \"" + std::to_string(i) + "\"";
    rows[i][comment] = "one\ntwo";
  }
  const ProcessResult edited = apply(AsSpreadsheetSaves(rows));
  EXPECT_EQ(edited.err, "");
  EXPECT_EQ(edited.exitCode, 0);
  std::istringstream objects(Cli({"show", "-r", "--jsonl", dir.Path()}).out);
  std::size_t row = 0;
  for (std::string line; std::getline(objects, line);) {
    const nlohmann::json object = nlohmann::json::parse(line);
    ASSERT_LT(row, walked.size());
    EXPECT_EQ(NamedBy(object), walked[row]);
    EXPECT_EQ(object["title"], "Edited, \"" + std::to_string(row + 1) + "\"");
    EXPECT_EQ(object["comment"], "one\r\ntwo");
    ++row;
  }
  EXPECT_EQ(row, walked.size());
}

}  // namespace
}  // namespace belvane
