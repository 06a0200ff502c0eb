// `apply` against a small model of its own: random files, random edits of what show --json
// prints, then the bytes of each file and show --json afterwards compared with what the
// model says. The seed is fixed, so a failure repeats.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"
#include "vqf/CodePage.h"
#include "vqf/TagTable.h"

namespace belvane::testing {
namespace {

using Json = nlohmann::json;

constexpr std::array<const char*, 5> kTagIds{"NAME", "AUTH", "(c) ", "COMT", "FILE"};
constexpr std::array<const char*, 4> kTextKeys{"title", "author", "copyright", "comment"};

// The tags beyond the window's five, whose keys show --json prints only for a file holding them.
struct FurtherTag {
  std::string id;
  std::string key;
};

std::vector<FurtherTag> FurtherTags() {
  std::vector<FurtherTag> tags;
  for (TagIndex tag = kWindowTagCount; tag < kTagCount; ++tag)
    tags.push_back({ToString(kTagTable[tag].Id), kTagTable[tag].Key});
  return tags;
}

const std::vector<FurtherTag> kFurtherTags = FurtherTags();

struct ModelChunk {
  std::string id;
  std::string payload;
};

// A file as the model sees it: the chunks before DATA, and the one the header size designates.
struct ModelFile {
  std::vector<ModelChunk> chunks;
  std::size_t pointsAt = 0;  // chunks.size() is DATA
  std::string stream;

  std::string Bytes() const {
    VqfBuilder builder;
    for (const auto& chunk : chunks) builder.Add(chunk.id, chunk.payload);
    return builder.Data(stream, static_cast<std::uint32_t>(stream.size())).HeaderPointsAt(pointsAt).Build();
  }

  std::string IdAt(std::size_t index) const { return index == chunks.size() ? "DATA" : chunks[index].id; }

  // What the last chunk of that ID holds, as the inspection keeps the last one.
  std::optional<std::string> Last(const std::string& id) const {
    std::optional<std::string> found;
    for (const auto& chunk : chunks)
      if (chunk.id == id) found = chunk.payload;
    return found;
  }
};

std::int32_t ReadBig(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return static_cast<std::int32_t>(value);
}

// The object show --json prints for the model's file.
Json ShownObject(const std::string& name, const ModelFile& file) {
  Json object;
  object["file"] = name;
  for (std::size_t i = 0; i < kTextKeys.size(); ++i)
    object[kTextKeys[i]] = DecodeCodePage(file.Last(kTagIds[i]).value_or(""));
  const auto stored = file.Last("FILE");
  object["filename"] = DecodeCodePage(stored.value_or(""));
  object["has_file_chunk"] = stored.has_value();
  for (const auto& tag : kFurtherTags)
    if (const auto held = file.Last(tag.id)) object[tag.key] = DecodeCodePage(*held);
  object["header_ptr"] = file.IdAt(file.pointsAt);
  object["version"] = "97012000";
  object["channels"] = object["bitrate_kbps"] = object["kbps_per_channel"] = object["sample_rate"] = nullptr;
  object["duration"] = nullptr;
  // These files hold 44 kHz at a bit rate above zero, with one to three channels.
  if (const auto comm = file.Last("COMM")) {
    const std::int32_t channels = ReadBig(*comm, 0) + 1;
    const std::int32_t bitRate = ReadBig(*comm, 4);
    object["channels"] = channels;
    object["bitrate_kbps"] = bitRate;
    object["kbps_per_channel"] = bitRate / channels;
    object["sample_rate"] = 44100;
    object["duration"] = static_cast<double>(file.stream.size()) * 8 / (bitRate * 1000.0);
  }
  // Every chunk up to DATA, where it stands; none of these files has an empty one.
  Json chunks = Json::array();
  std::size_t offset = 16;
  for (const auto& chunk : file.chunks) {
    chunks.push_back(
        {{"id", DecodeCodePage(chunk.id)}, {"offset", offset}, {"length", chunk.payload.size()}});
    offset += 8 + chunk.payload.size();
  }
  chunks.push_back({{"id", "DATA"}, {"offset", offset}, {"length", file.stream.size()}});
  object["chunks"] = chunks;
  object["chunks_cut"] = false;
  object["error"] = nullptr;
  return object;
}

std::string CrLf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  int Below(int count) { return std::uniform_int_distribution<int>(0, count - 1)(engine_); }
  bool Chance(int percent) { return Below(100) < percent; }

  // Short texts of a few bytes, so that a new one often equals the old: such an edit is none.
  std::string Text() {
    static const std::array<std::string, 9> kPieces{
        "a", "B", " ", "\xe9", "\x80", "\r\n", "\n", "\r", std::string(1, '\0')};
    std::string text;
    const int length = Below(4);
    for (int i = 0; i < length; ++i) text += kPieces[static_cast<std::size_t>(Below(Chance(80) ? 5 : 9))];
    return text;
  }

  std::mt19937& Engine() { return engine_; }

 private:
  std::mt19937 engine_;
};

ModelFile RandomFile(Random& random) {
  ModelFile file;
  if (random.Chance(80))
    file.chunks.push_back({"COMM", CommPayload(random.Below(3), 16 + random.Below(200), 44)});
  for (const char* id : kTagIds) {
    const int copies = random.Chance(30) ? 0 : random.Chance(85) ? 1 : 2;
    for (int i = 0; i < copies; ++i) file.chunks.push_back({id, random.Text()});
  }
  for (const auto& tag : kFurtherTags) {
    if (!random.Chance(15)) continue;
    const int copies = random.Chance(80) ? 1 : 2;
    for (int i = 0; i < copies; ++i) file.chunks.push_back({tag.id, random.Text()});
  }
  if (random.Chance(20)) file.chunks.push_back({"XTRA", random.Text()});
  std::shuffle(file.chunks.begin(), file.chunks.end(), random.Engine());
  file.pointsAt = static_cast<std::size_t>(random.Below(static_cast<int>(file.chunks.size()) + 1));
  file.stream = PatternBytes(static_cast<std::size_t>(random.Below(30000)),
                             static_cast<std::uint32_t>(random.Below(1000)));
  return file;
}

// The edits the model makes of one object, in bytes; nothing where the key is left as show
// printed it or removed.
struct ModelEdit {
  std::array<std::optional<std::string>, 4> texts;
  std::array<bool, 4> removed{};                              // null given
  std::map<std::string, std::optional<std::string>> further;  // by ID: a text, or null
  enum class Name {
    Leave,
    Rename,
    RenameKeepingTheFlagUnsaid,
    Drop,
    DropByNull,
    KeepWithoutName
  } name = Name::Leave;
  std::string newName;
  std::optional<std::string> headerPtr;
};

// The comment held, its CR LF written as a bare LF: no change once stored with CR LF.
std::string WithBareLf(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i)
    if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) out += utf8[i];
  return out;
}

ModelEdit RandomEdit(Random& random, Json& object) {
  ModelEdit edit;
  if (random.Chance(15)) {
    const std::string bare = WithBareLf(object["comment"].get<std::string>());
    edit.texts[3] = EncodeCodePage(bare).value();
    object["comment"] = bare;
  }
  for (std::size_t i = 0; i < kTextKeys.size(); ++i) {
    if (edit.texts[i]) continue;
    if (random.Chance(35)) {
      edit.texts[i] = random.Text();
      object[kTextKeys[i]] = DecodeCodePage(*edit.texts[i]);
    } else if (random.Chance(10)) {
      object.erase(kTextKeys[i]);
    } else if (random.Chance(5)) {
      edit.removed[i] = true;
      object[kTextKeys[i]] = nullptr;
    }
  }
  for (const auto& tag : kFurtherTags) {
    const bool shown = object.contains(tag.key);
    if (random.Chance(shown ? 30 : 8)) {
      const std::string text = random.Text();
      edit.further[tag.id] = text;
      object[tag.key] = DecodeCodePage(text);
    } else if (shown && random.Chance(15)) {
      edit.further[tag.id] = std::nullopt;
      object[tag.key] = nullptr;
    } else if (random.Chance(5)) {
      edit.further[tag.id] = std::nullopt;
      object[tag.key] = nullptr;
    } else if (shown && random.Chance(10)) {
      object.erase(tag.key);
    }
  }
  switch (random.Below(8)) {
    case 0:
      edit.name = ModelEdit::Name::Rename, edit.newName = random.Text();
      object["filename"] = DecodeCodePage(edit.newName), object["has_file_chunk"] = true;
      break;
    case 1:
      edit.name = ModelEdit::Name::RenameKeepingTheFlagUnsaid, edit.newName = random.Text();
      object["filename"] = DecodeCodePage(edit.newName), object.erase("has_file_chunk");
      break;
    case 2:
      edit.name = ModelEdit::Name::Drop;
      object["has_file_chunk"] = false;
      if (random.Chance(50)) object.erase("filename");
      break;
    case 3:
      edit.name = ModelEdit::Name::KeepWithoutName;
      object["has_file_chunk"] = true, object.erase("filename");
      break;
    case 4:
      edit.name = ModelEdit::Name::DropByNull;
      object["filename"] = nullptr;
      if (random.Chance(50))
        object.erase("has_file_chunk");
      else
        object["has_file_chunk"] = false;
      break;
    default:
      if (random.Chance(20)) object.erase("filename"), object.erase("has_file_chunk");
  }
  static const std::array<const char*, 7> kChoices{"COMM", "NAME", "AUTH", "(c)", "(c) ", "COMT", "DATA"};
  if (random.Chance(30)) {
    edit.headerPtr = kChoices[static_cast<std::size_t>(random.Below(7))];
    object["header_ptr"] = *edit.headerPtr;
  } else if (random.Chance(10)) {
    object.erase("header_ptr");
  }
  for (const char* key : {"version", "channels", "bitrate_kbps", "kbps_per_channel", "sample_rate",
                          "duration", "chunks", "chunks_cut", "error"})
    if (random.Chance(15)) object.erase(key);
  return edit;
}

// What one file becomes: each tag that differs replaced wherever it stands, or put before
// DATA when the file has none; the header size at the first chunk of the target's ID.
struct Outcome {
  ModelFile file;
  bool changed = false;
};

Outcome Applied(const ModelFile& before, const ModelEdit& edit) {
  // By ID, in the order missing tags are inserted: the new payload, or nothing to remove.
  std::vector<std::pair<std::string, std::optional<std::string>>> writes;
  for (std::size_t i = 0; i < edit.texts.size(); ++i) {
    const std::string held = before.Last(kTagIds[i]).value_or("");
    if (edit.removed[i] && before.Last(kTagIds[i])) writes.push_back({kTagIds[i], std::nullopt});
    if (!edit.texts[i]) continue;
    const std::string stored = i == 3 ? CrLf(*edit.texts[i]) : *edit.texts[i];
    if (*edit.texts[i] != held && stored != held) writes.push_back({kTagIds[i], stored});
  }
  const auto heldName = before.Last("FILE");
  bool dropName = false;
  std::optional<std::string> newName;
  switch (edit.name) {
    case ModelEdit::Name::Leave:
      break;
    case ModelEdit::Name::Rename:
      if (!heldName || edit.newName != *heldName) newName = edit.newName;
      break;
    case ModelEdit::Name::RenameKeepingTheFlagUnsaid:
      if (edit.newName != heldName.value_or("")) newName = edit.newName;
      break;
    case ModelEdit::Name::Drop:
    case ModelEdit::Name::DropByNull:
      dropName = heldName.has_value();
      break;
    case ModelEdit::Name::KeepWithoutName:
      if (!heldName) newName = "";
      break;
  }
  if (newName) writes.push_back({"FILE", newName});
  if (dropName) writes.push_back({"FILE", std::nullopt});
  for (const auto& tag : kFurtherTags) {
    const auto wanted = edit.further.find(tag.id);
    if (wanted == edit.further.end()) continue;
    const auto held = before.Last(tag.id);
    if (!wanted->second ? held.has_value() : !held || *held != *wanted->second)
      writes.push_back({tag.id, wanted->second});
  }
  std::string target = before.IdAt(before.pointsAt);
  bool pointerChanged = false;
  if (edit.headerPtr) {
    const std::string wanted = *edit.headerPtr == "(c)" ? "(c) " : *edit.headerPtr;
    pointerChanged = wanted != target;
    target = wanted;
  }

  Outcome outcome;
  outcome.changed = pointerChanged || !writes.empty();
  if (!outcome.changed) {
    outcome.file = before;
    return outcome;
  }
  const auto written = [&](const std::string& id) {
    return std::find_if(writes.begin(), writes.end(), [&](const auto& w) { return w.first == id; });
  };
  ModelFile& after = outcome.file;
  after.stream = before.stream;
  std::set<std::string> seen;
  for (const auto& chunk : before.chunks) {
    seen.insert(chunk.id);
    const auto write = written(chunk.id);
    if (write == writes.end()) {
      after.chunks.push_back(chunk);
    } else if (write->second) {
      after.chunks.push_back({chunk.id, *write->second});
    }
  }
  // Missing tags go in before DATA in the table's order.
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    const std::string id = ToString(kTagTable[tag].Id);
    const auto write = written(id);
    if (write != writes.end() && write->second && !seen.count(id))
      after.chunks.push_back({id, *write->second});
  }
  after.pointsAt = 0;
  for (std::size_t i = 0; i <= after.chunks.size(); ++i) {
    if (after.IdAt(i) == target) {
      after.pointsAt = i;
      break;
    }
  }
  return outcome;
}

ProcessResult Cli(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = {}) {
  ProcessOptions options;
  options.cwd = dir.Path();
  options.input = input;
  return RunProcess(BELVANE_CLI_PATH, args, options);
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

TEST(ApplyModelTest, RandomEditsOfRandomFilesGiveWhatTheModelSays) {
  Random random(20261222);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    std::vector<std::string> names;
    std::vector<ModelFile> files;
    std::vector<ino_t> inodes;
    const int count = 1 + random.Below(4);
    for (int i = 0; i < count; ++i) {
      names.push_back("f" + std::to_string(i) + ".vqf");
      files.push_back(RandomFile(random));
      dir.Write(names.back(), files.back().Bytes());
      inodes.push_back(InodeOf(dir.File(names.back())));
    }
    std::vector<std::string> show{"show", "--json"};
    show.insert(show.end(), names.begin(), names.end());
    Json json = Json::parse(Cli(dir, show).out);
    ASSERT_EQ(json.size(), files.size());

    std::vector<Outcome> outcomes;
    std::string report;
    for (std::size_t i = 0; i < files.size(); ++i) {
      ASSERT_EQ(json[i], ShownObject(names[i], files[i])) << names[i];
      outcomes.push_back(Applied(files[i], RandomEdit(random, json[i])));
      report += (outcomes.back().changed ? "written " : "unchanged ") + names[i] + "\n";
    }

    const ProcessResult result = Cli(dir, {"apply", "-"}, json.dump());

    ASSERT_EQ(result.exitCode, 0) << result.err << json.dump(1);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, report) << json.dump(1);
    const Json shown = Json::parse(Cli(dir, show).out);
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(ReadWholeFile(dir.File(names[i])), outcomes[i].file.Bytes()) << names[i] << json[i].dump();
      EXPECT_EQ(shown[i], ShownObject(names[i], outcomes[i].file)) << json[i].dump();
      if (!outcomes[i].changed) {
        EXPECT_EQ(InodeOf(dir.File(names[i])), inodes[i]) << names[i];
      }
      // Every text the object gives is what the file now shows, a comment with CR LF; a null
      // leaves one of the window's five empty and takes any other key away.
      for (const char* key : {"title", "author", "copyright"}) {
        if (json[i].contains(key)) {
          EXPECT_EQ(shown[i][key], json[i][key].is_null() ? Json("") : json[i][key]) << key << json[i].dump();
        }
      }
      for (const auto& tag : kFurtherTags) {
        if (!json[i].contains(tag.key)) continue;
        EXPECT_EQ(shown[i].contains(tag.key), !json[i][tag.key].is_null()) << tag.key << json[i].dump();
        if (!json[i][tag.key].is_null()) {
          EXPECT_EQ(shown[i][tag.key], json[i][tag.key]) << tag.key << json[i].dump();
        }
      }
      if (json[i].contains("comment") && json[i]["comment"].is_null()) {
        EXPECT_EQ(shown[i]["comment"], "");
      } else if (json[i].contains("comment") && shown[i]["comment"] != json[i]["comment"]) {
        EXPECT_EQ(EncodeCodePage(shown[i]["comment"].get<std::string>()),
                  CrLf(EncodeCodePage(json[i]["comment"].get<std::string>()).value()));
      }
    }
    const Json again = Json::parse(Cli(dir, show).out);
    EXPECT_EQ(Cli(dir, {"apply"}, again.dump()).out.find("written"), std::string::npos);
  }
}

// A value as a dry run prints it: null, true or false, or a text in quotes with its controls
// spelled out as \xNN of their byte.
std::string PreviewValue(const Json* value) {
  if (value == nullptr || value->is_null()) return "null";
  if (value->is_boolean()) return value->get<bool>() ? "true" : "false";
  const std::string bytes = EncodeCodePage(value->get<std::string>()).value();
  std::string shown = "\"";
  for (const char byte : bytes) {
    const char32_t codePoint = CodePointOfByte(static_cast<unsigned char>(byte));
    if (codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint <= 0x9F)) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(byte));
      shown += escaped;
    } else {
      shown += DecodeCodePage(std::string(1, byte));
    }
  }
  return shown + "\"";
}

// What a dry run must have said of a file, worked out from what really happened to it: show
// before and after, and whether its bytes changed.
std::string Preview(const std::string& name, const Json& before, const Json& after, bool changed) {
  if (!changed) return "unchanged " + name + "\n";
  std::vector<std::string> keys;
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    keys.emplace_back(kTagTable[tag].Key);
    if (tag == kFileNameTag) keys.emplace_back("has_file_chunk");
  }
  keys.emplace_back("header_ptr");
  std::string text = "would write " + name + "\n";
  for (const auto& key : keys) {
    const std::string was = PreviewValue(before.contains(key) ? &before[key] : nullptr);
    const std::string is = PreviewValue(after.contains(key) ? &after[key] : nullptr);
    if (was != is) text += "  " + key + ": " + was + " -> " + is + "\n";
  }
  return text;
}

// Options for write, at random: tags written or removed, and the header pointer. Never
// none, which write refuses.
std::vector<std::string> RandomOptions(Random& random) {
  std::vector<std::string> options;
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    if (!random.Chance(tag < kWindowTagCount ? 25 : 8)) continue;
    const std::string key = kTagTable[tag].Key;
    if (random.Chance(25)) {
      options.push_back("--drop=" + key);
      continue;
    }
    std::string text = random.Text();
    // A command line holds no zero byte.
    std::replace(text.begin(), text.end(), '\0', 'z');
    options.push_back("--" + key + "=" + DecodeCodePage(text));
  }
  static const std::array<const char*, 7> kChoices{"default", "COMM", "NAME", "AUTH", "(c)", "COMT", "DATA"};
  if (options.empty() || random.Chance(30))
    options.push_back(std::string("--header-ptr=") + kChoices[static_cast<std::size_t>(random.Below(7))]);
  return options;
}

// A dry run and then the real run of one command over the files `names` of `dir`: random
// apply edits of what show printed, or random write options.
struct BothRuns {
  Json before;
  Json after;
  // Whose bytes the real run changed.
  std::vector<bool> written;
  ProcessResult preview;
  ProcessResult result;
  // The command and its input, as a failure shows them.
  std::string what;
};

BothRuns RunBoth(const TempDir& dir, const std::vector<std::string>& names, bool byApply, Random& random) {
  std::vector<std::string> show{"show", "--json"};
  show.insert(show.end(), names.begin(), names.end());
  BothRuns runs;
  runs.before = Json::parse(Cli(dir, show).out);
  std::vector<std::string> bytes;
  for (const auto& name : names) bytes.push_back(ReadWholeFile(dir.File(name)));
  std::vector<std::string> command;
  std::string input;
  if (byApply) {
    Json edited = runs.before;
    for (auto& object : edited) RandomEdit(random, object);
    command = {"apply"};
    input = edited.dump();
  } else {
    command = RandomOptions(random);
    command.insert(command.begin(), "write");
    command.insert(command.end(), names.begin(), names.end());
  }
  std::vector<std::string> dryRun = command;
  dryRun.insert(dryRun.begin() + 1, "--dry-run");
  runs.preview = Cli(dir, dryRun, input);
  runs.result = Cli(dir, command, input);
  runs.after = Json::parse(Cli(dir, show).out);
  for (std::size_t i = 0; i < names.size(); ++i)
    runs.written.push_back(ReadWholeFile(dir.File(names[i])) != bytes[i]);
  runs.what = ::testing::PrintToString(command) + input;
  return runs;
}

// The dry runs of write and apply say, file by file, exactly what show prints once the real
// command has run: every key whose printed value changes, and "unchanged" for each file whose
// bytes stay as they were.
TEST(ApplyModelTest, DryRunsSayWhatTheWriteThenGives) {
  Random random(20261223);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    std::vector<std::string> names;
    const int count = 1 + random.Below(3);
    for (int i = 0; i < count; ++i) {
      names.push_back("f" + std::to_string(i) + ".vqf");
      dir.Write(names.back(), RandomFile(random).Bytes());
    }
    const BothRuns runs = RunBoth(dir, names, round % 2 == 0, random);

    ASSERT_EQ(runs.result.exitCode, 0) << runs.result.err << runs.what;
    std::string expected;
    for (std::size_t i = 0; i < names.size(); ++i)
      expected += Preview(names[i], runs.before[i], runs.after[i], runs.written[i]);
    EXPECT_EQ(runs.preview.exitCode, 0) << runs.preview.err;
    EXPECT_EQ(runs.preview.out, expected) << runs.what;
  }
}

// A random file, now and then one that reads with an error its rewrite never meets: a channel
// mode that leaves no channel to divide by, or one whose quotient does not fit.
std::string RandomFileReadOrNot(Random& random) {
  ModelFile file = RandomFile(random);
  for (ModelChunk& chunk : file.chunks) {
    if (chunk.id != "COMM" || !random.Chance(30)) continue;
    chunk.payload = random.Chance(50) ? CommPayload(-1, 96, 44) : CommPayload(-2, INT32_MIN, 44);
  }
  return file.Bytes();
}

// What the real run printed of the file `name` on standard output, a line or nothing.
std::string LineOf(const std::string& out, const std::string& name) {
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    const std::string line = out.substr(start, end - start);
    if (line.size() > name.size() &&
        line.compare(line.size() - name.size() - 1, std::string::npos, " " + name) == 0)
      return line + "\n";
    start = end + 1;
  }
  return "";
}

// A dry run's verdict for each file is the real run's, in the same words: written (with
// every change show then prints), unchanged, or refused or failed with its message, also
// for files that read with an error, hard-linked files and files without a write bit.
TEST(ApplyModelTest, DryRunsGiveTheRealRunsVerdictForEveryFile) {
  Random random(20261224);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    std::vector<std::string> names;
    const int count = 1 + random.Below(4);
    for (int i = 0; i < count; ++i) {
      names.push_back("f" + std::to_string(i) + ".vqf");
      const std::string path = dir.Write(names.back(), RandomFileReadOrNot(random));
      if (random.Chance(10)) {
        ASSERT_EQ(::link(path.c_str(), dir.File("linked" + std::to_string(i)).c_str()), 0);
      }
      if (random.Chance(10)) {
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
      }
    }
    const BothRuns runs = RunBoth(dir, names, round % 2 == 0, random);

    std::string expected;
    for (std::size_t i = 0; i < names.size(); ++i)
      expected += runs.written[i] ? Preview(names[i], runs.before[i], runs.after[i], true)
                                  : LineOf(runs.result.out, names[i]);
    EXPECT_EQ(runs.preview.out, expected) << runs.what;
    EXPECT_EQ(runs.preview.err, runs.result.err) << runs.what;
    EXPECT_EQ(runs.preview.exitCode, runs.result.exitCode) << runs.what;
  }
}

}  // namespace
}  // namespace belvane::testing
