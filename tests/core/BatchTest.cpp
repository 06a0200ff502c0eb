/*
 * Drives WriteBatch over small sample files in temporary folders and compares what is left on disk
 * with the exact bytes and names expected. Recording turns callbacks into one list of event
 * strings, so their order is checked along with their text, and RunBatch wraps the common case of
 * one title edit for a list of names. Later tests steer a file's turn with planners, lock holders
 * and a logging file system, then cancel a batch at three moments. The callbacks write into locals
 * by reference, so those locals have to outlive the WriteBatch call.
 */
#include "vqf/Batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "tests/support/FailingFileSystem.h"
#include "tests/support/HeldTurn.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"
#include "vqf/HeaderSummary.h"

namespace belvane {
namespace {

using testing::Names;

using testing::ReadWholeFile;
using testing::SampleVqf;
using testing::TempDir;

// Serves both as the content written beforehand and as the proof that a file was left alone, since
// whole files are compared byte for byte.
const std::string kOld = SampleVqf("Title");
// What a write of the title "New" makes of kOld: the title is replaced where it stands.
const std::string kNew = SampleVqf("New");

// Sets the title alone. The other tags are expected to survive, which is why the result can be
// compared with SampleVqf("New") as a whole.
TagEdits NewTitle() {
  TagEdits edits;
  edits.Title = {true, "New"};
  return edits;
}

// Events are kept in the order the callbacks ran, and failed is what WriteBatch returned, so a
// failure that is reported but not counted, or the reverse, shows up.
struct Outcome {
  std::vector<std::string> events;
  int failed = 0;
};

// The lambdas hold a reference to the caller's Outcome, which must live as long as the callbacks
// returned. A failure is stored as the full text of FailureMessage, for example "Error in b.vqf -
// Read beyond end of file". Callbacks not set here, such as FileUnchanged, leave no event unless a
// test adds them.
BatchCallbacks Recording(Outcome& outcome) {
  BatchCallbacks callbacks;
  callbacks.FileStarted = [&](const std::string& name) { outcome.events.push_back("start " + name); };
  callbacks.FileFailed = [&](const std::string& name, const std::string& reason, FileAfterFailure) {
    outcome.events.push_back(FailureMessage(name, reason));
  };
  callbacks.FileFinished = [&](const std::string& name) { outcome.events.push_back("finish " + name); };
  return callbacks;
}

// Takes the options by value, so the caller's own set is not altered. A Directory already set in
// them is overwritten by the argument.
BatchOptions In(const std::string& directory, BatchOptions options = {}) {
  options.Directory = directory;
  return options;
}

// Gives every entry the same title edit. An unchanged file would show here only as a start and a
// finish, because Recording has no event for it.
Outcome RunBatch(const std::string& directory, const std::vector<std::string>& entries,
                 const BatchOptions& options = {}) {
  Outcome outcome;
  outcome.failed = WriteBatch(EntriesWith(entries, NewTitle()), Recording(outcome), In(directory, options));
  return outcome;
}

// Uses lstat, so a symbolic link is described itself and not the file it points to. A failed call
// is recorded as a test failure and the zeroed struct is returned, as ASSERT macros cannot be used
// in a function that returns a value.
struct stat LinkStat(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

bool IsSymlink(const std::string& path) { return S_ISLNK(LinkStat(path).st_mode); }

TEST(BatchTest, WritesTheOthersWhenOneFails) {
  TempDir dir;
  dir.Write("a.vqf", kOld);
  // The first 60 bytes end before the file is complete, so reading runs past the end. The error
  // therefore comes from the content of b.vqf, not from its name or its permissions.
  const std::string broken = kOld.substr(0, 60);
  dir.Write("b.vqf", broken);
  dir.Write("c.vqf", kOld);

  std::vector<int> progress;
  BatchCallbacks callbacks;
  std::vector<std::string> events;
  callbacks.FileStarted = [&](const std::string& name) { events.push_back("start " + name); };
  callbacks.Progress = [&](int percent) { progress.push_back(percent); };
  callbacks.FileFailed = [&](const std::string& name, const std::string& reason, FileAfterFailure) {
    events.push_back(FailureMessage(name, reason));
  };
  callbacks.FileFinished = [&](const std::string& name) { events.push_back("finish " + name); };

  EXPECT_EQ(WriteBatch(EntriesWith({"a.vqf", "b.vqf", "c.vqf"}, NewTitle()), callbacks, In(dir.Path())), 1);

  EXPECT_EQ(events, (std::vector<std::string>{"start a.vqf", "finish a.vqf", "start b.vqf",
                                              "Error in b.vqf - Read beyond end of file", "finish b.vqf",
                                              "start c.vqf", "finish c.vqf"}));
  // Three files are taken up but only two are copied to the end, and the count of two matches
  // that: the cut file adds no report.
  EXPECT_EQ(progress.size(), 2u);
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), kNew);
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), broken);
  EXPECT_EQ(ReadWholeFile(dir.File("c.vqf")), kNew);
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "b.vqf", "c.vqf"}));
}

// Each entry takes its own edits, and the temporary name guard still covers them all.
TEST(BatchTest, WritesEachEntryWithItsOwnEdits) {
  TempDir dir;
  dir.Write("a.vqf", kOld);
  dir.Write("b.vqf", kOld);
  // The temporary name is itself an entry here, and with empty edits. If the write of a.vqf or
  // b.vqf went through that name, its kOld bytes would be lost.
  dir.Write(kTemporaryName, kOld);
  TagEdits author;
  author.Author = {true, "Me"};

  const auto shared = [](const TagEdits& edits) { return std::make_shared<const TagEdits>(edits); };
  EXPECT_EQ(WriteBatch({{"a.vqf", shared(NewTitle()), {}},
                        {kTemporaryName, shared(TagEdits{}), {}},
                        {"b.vqf", shared(author), {}}},
                       BatchCallbacks{}, In(dir.Path())),
            0);

  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), kNew);
  EXPECT_EQ(ReadWholeFile(dir.File(kTemporaryName)), kOld);
  // Built chunk by chunk because the author differs while the title stays "Title". Only the AUTH
  // text is new; the order of the chunks and the 1000 bytes of data have to come through
  // unchanged.
  const std::string byAuthor = testing::VqfBuilder()
                                   .Comm(1, 96, 44)
                                   .Add("NAME", "Title")
                                   .Add("AUTH", "Me")
                                   .Add("(c) ", "Copyright")
                                   .Add("COMT", "Line one\r\nLine two")
                                   .Add("FILE", "song.vqf")
                                   .Data(testing::PatternBytes(1000), 1000)
                                   .Build();
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), byAuthor);
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "b.vqf", kTemporaryName}));
}

// One way a write of a.vqf is refused: setUp prepares the folder, message is the reason without
// its "Error in a.vqf - " prefix, and the lists say what must hold on disk afterwards.
struct Refusal {
  const char* name;
  std::function<void(const TempDir&)> setUp;
  std::string message;
  // Files that must keep exactly the bytes kOld.
  std::vector<std::string> untouched;
  // Names that must still be symbolic links, and names that must not have come to exist.
  std::vector<std::string> links;
  // Checked with std::filesystem::exists, which follows links, so a dangling link at such a name
  // would also count as absent.
  std::vector<std::string> absent;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class BatchRefusalTest : public ::testing::TestWithParam<Refusal> {};

// The finish event is expected even after a refusal, so each start has its finish. In the named
// pipe case an ordinary read-only open would wait for a writer, so a batch that opened the pipe
// that way would hang here instead of failing.
TEST_P(BatchRefusalTest, ReportsAndLeavesEveryFileAsItWas) {
  const Refusal& refusal = GetParam();
  TempDir dir;
  refusal.setUp(dir);

  const Outcome outcome = RunBatch(dir.Path(), {"a.vqf"});

  EXPECT_EQ(outcome.failed, 1);
  EXPECT_EQ(outcome.events,
            (std::vector<std::string>{"start a.vqf", "Error in a.vqf - " + refusal.message, "finish a.vqf"}));
  for (const auto& name : refusal.untouched) EXPECT_EQ(ReadWholeFile(dir.File(name)), kOld) << name;
  for (const auto& name : refusal.links) EXPECT_TRUE(IsSymlink(dir.File(name))) << name;
  for (const auto& name : refusal.absent) EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
}

// Both names are taken inside the temporary folder. A failed ASSERT leaves only this helper: the
// test is marked as failed, but the code that called it runs on.
void Link(const TempDir& dir, const std::string& existing, const std::string& name) {
  ASSERT_EQ(::link(dir.File(existing).c_str(), dir.File(name).c_str()), 0);
}

// The target is stored exactly as given, without the folder's path. Being relative, it is resolved
// from the folder that holds the link, and it need not exist.
void Symlink(const TempDir& dir, const std::string& target, const std::string& name) {
  ASSERT_EQ(::symlink(target.c_str(), dir.File(name).c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchRefusalTest,
    ::testing::Values(
        Refusal{"ReadOnlyFile",
                [](const TempDir& dir) { ::chmod(dir.Write("a.vqf", kOld).c_str(), 0444); },
                "File access denied",
                {"a.vqf"},
                {},
                {"~temporary.vqf"}},
        Refusal{"MissingFile", [](const TempDir&) {}, "File not found", {}, {}, {"~temporary.vqf"}},
        Refusal{"SecondHardLink",
                [](const TempDir& dir) {
                  // Two names share one inode. Renaming a new file over a.vqf would leave b.vqf
                  // with the old bytes and part the two names, so both are checked for kOld after
                  // the refusal.
                  dir.Write("a.vqf", kOld);
                  Link(dir, "a.vqf", "b.vqf");
                },
                messages::kHardLinked,
                {"a.vqf", "b.vqf"},
                {},
                {"~temporary.vqf"}},
        Refusal{"NotARegularFile",
                [](const TempDir& dir) { ASSERT_EQ(::mkfifo(dir.File("a.vqf").c_str(), 0644), 0); },
                messages::kNotRegularFile,
                {},
                {},
                {"~temporary.vqf"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Whatever is planted at the temporary name, the batch never writes into it: a file it may
// not remove or that is not a plain file of one name is left exactly as it is, and the new
// version goes through a fresh name instead; nothing of it is followed or emptied.
struct Planted {
  // One kind of entry planted at the temporary name before the batch runs. Unlike a Refusal, the
  // write of a.vqf still has to succeed.
  const char* name;
  std::function<void(const TempDir&)> plant;
  // Files that must keep exactly the bytes kOld, and names that must still be links.
  std::vector<std::string> untouched;
  std::vector<std::string> links;
  // The complete folder listing, so a fresh temporary file left behind fails the test as surely as
  // a planted entry that has gone. Names beginning with "~" come last, since that character sorts
  // after the letters.
  std::vector<std::string> namesAfter;
};

void PrintTo(const Planted& planted, std::ostream* out) { *out << planted.name; }

class BatchPlantedTemporaryTest : public ::testing::TestWithParam<Planted> {};

// No error event may appear: an obstacle at the temporary name is worked around and not reported.
// The content of a.vqf proves that the write went through.
TEST_P(BatchPlantedTemporaryTest, WritesThroughAFreshNameAndLeavesItAlone) {
  const Planted& planted = GetParam();
  TempDir dir;
  dir.Write("a.vqf", kOld);
  planted.plant(dir);

  const Outcome outcome = RunBatch(dir.Path(), {"a.vqf"});

  EXPECT_EQ(outcome.failed, 0);
  EXPECT_EQ(outcome.events, (std::vector<std::string>{"start a.vqf", "finish a.vqf"}));
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), kNew);
  for (const auto& name : planted.untouched) EXPECT_EQ(ReadWholeFile(dir.File(name)), kOld) << name;
  for (const auto& name : planted.links) EXPECT_TRUE(IsSymlink(dir.File(name))) << name;
  EXPECT_EQ(Names(dir.Path()), planted.namesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchPlantedTemporaryTest,
    ::testing::Values(Planted{"SymbolicLink",
                              [](const TempDir& dir) {
                                // Opening the temporary name for writing would follow the link and
                                // overwrite victim.vqf, so its bytes are checked as well as the
                                // link itself.
                                dir.Write("victim.vqf", kOld);
                                Symlink(dir, "victim.vqf", kTemporaryName);
                              },
                              {"victim.vqf"},
                              {kTemporaryName},
                              {"a.vqf", "victim.vqf", kTemporaryName}},
                      Planted{"DanglingSymbolicLink",
                              [](const TempDir& dir) { Symlink(dir, "created.vqf", kTemporaryName); },
                              {},
                              {kTemporaryName},
                              {"a.vqf", kTemporaryName}},
                      Planted{"SecondHardLink",
                              [](const TempDir& dir) {
                                // keep.vqf and the temporary name are one inode, so writing into
                                // the second would change the first. Both must keep their bytes
                                // and both names must remain.
                                dir.Write("keep.vqf", kOld);
                                Link(dir, "keep.vqf", kTemporaryName);
                              },
                              {"keep.vqf", kTemporaryName},
                              {},
                              {"a.vqf", "keep.vqf", kTemporaryName}},
                      Planted{"NamedPipe",
                              [](const TempDir& dir) {
                                // A pipe holds no bytes to compare, so this case rests on the
                                // listing and on a.vqf having been written.
                                ASSERT_EQ(::mkfifo(dir.File(kTemporaryName).c_str(), 0666), 0);
                              },
                              {},
                              {},
                              {"a.vqf", kTemporaryName}},
                      // A plain file at a fresh name that no live writer holds is a leftover,
                      // and goes (LeftoversTest); a link there is not.
                      Planted{"FreshNameTakenToo",
                              [](const TempDir& dir) {
                                // Both links dangle. With the two names taken the write needs yet
                                // another one, and if either link were followed, created.vqf or
                                // other.vqf would turn up in the listing.
                                Symlink(dir, "created.vqf", kTemporaryName);
                                Symlink(dir, "other.vqf", FreshTemporaryName(1));
                              },
                              {},
                              {kTemporaryName, FreshTemporaryName(1)},
                              {"a.vqf", FreshTemporaryName(1), kTemporaryName}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A leftover that another program keeps open for writing is removed, not filled: what that
// program writes later through its descriptor never reaches the new version.
TEST(BatchTest, NeverWritesIntoALeftoverThatSomeoneKeepsOpen) {
  TempDir dir;
  dir.Write("a.vqf", kOld);
  // The descriptor is opened before the batch and stays open across it, so it keeps pointing at
  // this inode even after the name has been removed.
  const int held = ::open(dir.File(kTemporaryName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(held, 0);

  const Outcome outcome = RunBatch(dir.Path(), {"a.vqf"});
  const std::string intruder = "written through a descriptor kept open";
  // The order matters: this write comes after the batch and before a.vqf is read. Had the batch
  // filled the leftover and renamed it, the text would now stand at the start of a.vqf. The write
  // itself succeeds, because a removed file lives on until its last descriptor is closed.
  const ssize_t put = ::pwrite(held, intruder.data(), intruder.size(), 0);
  ::close(held);

  EXPECT_EQ(outcome.failed, 0);
  EXPECT_EQ(put, static_cast<ssize_t>(intruder.size()));
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), kNew);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

class BatchPermissionTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(BatchPermissionTest, KeepsThePermissionBits) {
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  ASSERT_EQ(::chmod(path.c_str(), GetParam()), 0);

  EXPECT_EQ(RunBatch(dir.Path(), {"a.vqf"}).failed, 0);

  EXPECT_EQ(ReadWholeFile(path), kNew);
  // The mask 07777 takes in the set-user, set-group and sticky bits. With 0777 the loss of the
  // set-group bit of 02664 would go unseen.
  EXPECT_EQ(LinkStat(path).st_mode & 07777, GetParam());
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

INSTANTIATE_TEST_SUITE_P(Modes, BatchPermissionTest, ::testing::Values(0600u, 0640u, 0604u, 0755u, 02664u));

TEST(BatchTest, KeepsOwnerAndGroupWhereAllowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  // The user and group numbers differ, so swapping the two would be noticed, and neither is
  // root's, which a new file made by this test would have as its owner.
  ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);

  EXPECT_EQ(RunBatch(dir.Path(), {"a.vqf"}).failed, 0);

  EXPECT_EQ(ReadWholeFile(path), kNew);
  EXPECT_EQ(LinkStat(path).st_uid, 4321u);
  EXPECT_EQ(LinkStat(path).st_gid, 8765u);
}

TEST(BatchTest, RewritesTheTargetOfASymlinkAndKeepsTheLink) {
  TempDir dir;
  // The link and its target lie in different folders, and both are listed at the end. That shows a
  // temporary file left in either one, and a link replaced by a plain file.
  std::filesystem::create_directory(dir.File("store"));
  dir.Write("store/real.vqf", kOld);
  Symlink(dir, "store/real.vqf", "link.vqf");

  EXPECT_EQ(RunBatch(dir.Path(), {"link.vqf"}).failed, 0);

  EXPECT_TRUE(IsSymlink(dir.File("link.vqf")));
  EXPECT_EQ(std::filesystem::read_symlink(dir.File("link.vqf")), "store/real.vqf");
  EXPECT_EQ(ReadWholeFile(dir.File("store/real.vqf")), kNew);
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"link.vqf", "store"}));
  EXPECT_EQ(Names(dir.File("store")), std::vector<std::string>{"real.vqf"});
}

TEST(BatchTest, KeepsTheContentOfTheTemporaryFileSelectedAsAnEntry) {
  // a.vqf first: its write must not go through the entry that follows. The entry first: it
  // is a new file once written, and must still not serve a.vqf's write.
  const std::vector<std::vector<std::string>> orders{{"a.vqf", kTemporaryName}, {kTemporaryName, "a.vqf"}};
  for (const auto& order : orders) {
    SCOPED_TRACE(order[0] + " first");
    TempDir dir;
    dir.Write("a.vqf", kOld);
    // Both entries end up titled "New". The 777 given to SampleVqf here and in the expected bytes
    // ties the content to this entry, so a mix-up with a.vqf shows.
    dir.Write(kTemporaryName, SampleVqf("Left", 777));

    EXPECT_EQ(RunBatch(dir.Path(), order).failed, 0);

    EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), kNew);
    EXPECT_EQ(ReadWholeFile(dir.File(kTemporaryName)), SampleVqf("New", 777));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", kTemporaryName}));
  }
}

TEST(BatchTest, ReplacesALeftoverTemporaryFileAndLeavesNone) {
  TempDir dir;
  dir.Write("a.vqf", kOld);
  // A plain file with a single name and no entry of its own in the batch, so unlike the planted
  // links it is removed. It is not even a valid VQF file, so its content plays no part.
  dir.Write(kTemporaryName, "left from before");

  EXPECT_EQ(RunBatch(dir.Path(), {"a.vqf"}).failed, 0);

  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), kNew);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

TEST(BatchTest, TakesNamesAsTheDirectoryBytes) {
  TempDir dir;
  // Neither name is valid UTF-8: 0xe9 would have to be followed by continuation bytes, and 0xff
  // and 0xfe never occur in it. A conversion on the way would miss the files or alter the reported
  // name.
  const std::string written = "\xe9t\xe9.vqf";
  const std::string broken = "\xff\xfe.vqf";
  dir.Write(written, kOld);
  dir.Write(broken, "short");

  const Outcome outcome = RunBatch(dir.Path(), {written, broken});

  EXPECT_EQ(outcome.failed, 1);
  // The first file gives events 0 and 1, its start and finish. The second starts at 2, so its
  // error is event 3, and the name in it has to be the same raw bytes.
  EXPECT_EQ(outcome.events[3], "Error in " + broken + " - Read beyond end of file");
  EXPECT_EQ(ReadWholeFile(dir.File(written)), kNew);
}

TEST(BatchTest, WithoutADirectoryUsesEachPathsOwnDirectory) {
  TempDir first;
  TempDir second;
  // Write returns a path that can be used as an entry on its own. The files lie in two separate
  // folders, and each folder is checked afterwards for anything left beside its file.
  const std::string a = first.Write("a.vqf", kOld);
  const std::string b = second.Write("b.vqf", kOld);

  EXPECT_EQ(RunBatch("", {a, b}).failed, 0);

  EXPECT_EQ(ReadWholeFile(a), kNew);
  EXPECT_EQ(ReadWholeFile(b), kNew);
  EXPECT_EQ(Names(first.Path()), std::vector<std::string>{"a.vqf"});
  EXPECT_EQ(Names(second.Path()), std::vector<std::string>{"b.vqf"});
}

// A file the edits would leave byte for byte as it is, found so in its turn, is not replaced:
// it keeps its inode and its modification time, and nothing is created beside it.
TEST(BatchTest, LeavesAFileThatWouldNotChangeAsItIs) {
  TempDir dir;
  // The file already has the title the edit asks for, so the result would equal the source byte
  // for byte.
  const std::string path = dir.Write("a.vqf", kNew);
  // The first pair is the access time, the second the modification time. The uneven nanoseconds
  // also reveal a rewrite that put the time back in whole seconds only.
  const struct timespec old[2] = {{981173106, 0}, {981173106, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  const struct stat before = LinkStat(path);
  Outcome outcome;
  BatchCallbacks callbacks = Recording(outcome);
  callbacks.FileUnchanged = [&](const std::string& name) { outcome.events.push_back("unchanged " + name); };
  int progressReports = 0;
  callbacks.Progress = [&](int) { ++progressReports; };

  EXPECT_EQ(WriteBatch(EntriesWith({"a.vqf"}, NewTitle()), callbacks, In(dir.Path())), 0);

  EXPECT_EQ(outcome.events, (std::vector<std::string>{"start a.vqf", "unchanged a.vqf", "finish a.vqf"}));
  EXPECT_EQ(progressReports, 0);
  const struct stat after = LinkStat(path);
  // A replacement by a new file would carry another inode, even with equal bytes and a restored
  // time.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, 981173106);
  EXPECT_EQ(after.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(ReadWholeFile(path), kNew);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

// A planner is asked in the file's turn, with the file as the writer before it left it: what
// another writer did while this one waited is what the plan is made against.
TEST(BatchTest, AsksThePlannerInTheTurnWithTheFileAsTheWriterBeforeLeftIt) {
  if (!testing::HeldTurn::CanSeeWaiters()) GTEST_SKIP() << "no /proc/locks to see a waiting lock in";
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  // Holds the folder's turn before the batch thread starts, so the batch has to wait and the file
  // can be changed in the meantime.
  auto other = std::make_unique<testing::HeldTurn>(dir.Path());
  std::optional<FileStatus> seen;
  // The entry has no edits of its own; the planner makes them from the title it reads through the
  // open file. With "Theirs" on disk it gives "Theirs and mine", while a plan made before the wait
  // would have given "Title and mine".
  BatchEntry entry{"a.vqf", nullptr, [&](File& source, const FileStatus& opened) {
                     seen = opened;
                     HeaderSummary held;
                     InspectHeader(source, held);
                     auto edits = std::make_shared<TagEdits>();
                     edits->Title = {true, held.Title + " and mine", false};
                     return FilePlan{std::move(edits), {}};
                   }};
  // Starts at -1, a value that cannot be taken for the expected result of 0.
  int failed = -1;
  std::thread batch([&] { failed = WriteBatch({entry}, {}, In(dir.Path())); });
  while (!other->SomeoneWaits()) std::this_thread::yield();
  testing::WriteWholeFile(path, SampleVqf("Theirs"));
  // Taken before the turn is released, because after that the batch may replace the file at any
  // moment and the inode would no longer be the one the planner saw.
  const struct stat theirs = LinkStat(path);
  other->Release();
  // Besides waiting for the end, the join makes it sound to read failed and seen here, as both are
  // written by the other thread.
  batch.join();

  EXPECT_EQ(failed, 0);
  EXPECT_EQ(ReadWholeFile(path), SampleVqf("Theirs and mine"));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->Identity.Inode, theirs.st_ino);
  EXPECT_EQ(seen->Size, theirs.st_size);
}

TEST(BatchTest, APlannersRefusalLeavesTheFileAsItIs) {
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  dir.Write("b.vqf", kOld);
  const FilePlanner refuse = [](File&, const FileStatus&) { return FilePlan{nullptr, "not as planned"}; };
  std::vector<BatchEntry> entries = EntriesWith({"a.vqf", "b.vqf"}, NewTitle());
  // The entry keeps its title edit as well. That a.vqf still holds kOld afterwards shows that the
  // planner's answer decides, not the entry's edits.
  entries[0].Plan = refuse;
  Outcome outcome;
  BatchCallbacks callbacks = Recording(outcome);
  callbacks.FileRefused = [&](const std::string& name, const std::string& reason) {
    outcome.events.push_back("refused " + name + ": " + reason);
  };

  // A refusal counts as a failure in the result, though it is told through FileRefused and
  // FileFailed is not called. The next entry is still written.
  EXPECT_EQ(WriteBatch(entries, callbacks, In(dir.Path())), 1);

  EXPECT_EQ(outcome.events, (std::vector<std::string>{"start a.vqf", "refused a.vqf: not as planned",
                                                      "finish a.vqf", "start b.vqf", "finish b.vqf"}));
  EXPECT_EQ(ReadWholeFile(path), kOld);
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), kNew);
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "b.vqf"}));
}

// A file the planner passes over is neither written nor refused, and counts as neither; a
// caller that has no word for it hears it was unchanged.
TEST(BatchTest, AFilePassedOverIsLeftAsItIsAndCountsAsNoFailure) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told ? "told as passed over" : "told as unchanged");
    TempDir dir;
    const std::string path = dir.Write("a.vqf", kOld);
    dir.Write("b.vqf", kOld);
    const struct stat before = LinkStat(path);
    std::vector<BatchEntry> entries = EntriesWith({"a.vqf", "b.vqf"}, NewTitle());
    // There are neither edits nor a reason; the last member, true, is what marks the file as
    // passed over.
    entries[0].Plan = [](File&, const FileStatus&) { return FilePlan{nullptr, {}, true}; };
    Outcome outcome;
    BatchCallbacks callbacks = Recording(outcome);
    callbacks.FileUnchanged = [&](const std::string& name) { outcome.events.push_back("unchanged " + name); };
    // FileUnchanged is set in both rounds. When FilePassedOver is set too, it alone is called, so
    // the file is told of once and not twice.
    if (told)
      callbacks.FilePassedOver = [&](const std::string& name) { outcome.events.push_back("passed " + name); };

    EXPECT_EQ(WriteBatch(entries, callbacks, In(dir.Path())), 0);

    EXPECT_EQ(outcome.events,
              (std::vector<std::string>{"start a.vqf", (told ? "passed a.vqf" : "unchanged a.vqf"),
                                        "finish a.vqf", "start b.vqf", "finish b.vqf"}));
    EXPECT_EQ(LinkStat(path).st_ino, before.st_ino);
    EXPECT_EQ(ReadWholeFile(path), kOld);
    EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), kNew);
  }
}

// What an undo needs: both headers (the stream of SampleVqf is its last 1000 bytes) and the
// new file as it stands once the batch is over.
TEST(BatchTest, HandsOverBothHeadersAndTheNewFileAfterAReplacement) {
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  std::vector<ReplacedFile> replaced;
  BatchCallbacks callbacks;
  callbacks.FileReplaced = [&](const std::string&, const ReplacedFile& file) { replaced.push_back(file); };

  EXPECT_EQ(WriteBatch(EntriesWith({"a.vqf"}, NewTitle()), callbacks, In(dir.Path())), 0);

  ASSERT_EQ(replaced.size(), 1u);
  const ReplacedFile& file = replaced[0];
  EXPECT_TRUE(file.HeadersKept);
  // Cutting the 1000 bytes of stream off the whole file leaves the header. Old and new are cut
  // separately, since the titles "Title" and "New" give headers of different length.
  EXPECT_EQ(file.OldHeader, kOld.substr(0, kOld.size() - 1000));
  EXPECT_EQ(file.NewHeader, kNew.substr(0, kNew.size() - 1000));
  // Read after the batch has returned, so what was handed over must be the state after the last
  // step that touches the file's times, and must name the new inode.
  const struct stat now = LinkStat(path);
  EXPECT_EQ(file.Identity.Inode, now.st_ino);
  EXPECT_EQ(file.Size, now.st_size);
  EXPECT_EQ(file.Modified.Seconds, now.st_mtim.tv_sec);
  EXPECT_EQ(file.Modified.Nanoseconds, now.st_mtim.tv_nsec);
}

// A writer stopped in its turn holds a batch up only as long as asked, and only once per
// folder: the first file waits and times out, the others of that folder no longer wait.
TEST(BatchTest, WaitsForAStoppedWriterOnlyAsLongAsAskedAndOncePerFolder) {
  TempDir dir;
  for (const char* name : {"a.vqf", "b.vqf", "c.vqf"}) dir.Write(name, kOld);
  // Takes the folder's turn before the batch begins and keeps it throughout, so none of the three
  // files can be written.
  testing::StoppedHolder holder(dir.Path());
  BatchOptions options;
  options.Waiting.Limit = std::chrono::milliseconds(1200);
  // One element for each notice; an empty one would mean that the holder was not known.
  std::vector<std::optional<pid_t>> notices;
  options.Waiting.Notice = [&](const std::string&, const std::optional<LockHolder>& who) {
    notices.push_back(who ? std::optional<pid_t>(who->Process) : std::nullopt);
  };

  const Outcome outcome = RunBatch(dir.Path(), {"a.vqf", "b.vqf", "c.vqf"}, options);

  EXPECT_EQ(outcome.failed, 3);
  std::vector<std::string> expected;
  for (const char* name : {"a.vqf", "b.vqf", "c.vqf"}) {
    expected.push_back(std::string("start ") + name);
    expected.push_back(std::string("Error in ") + name + " - Timed out waiting for another writer");
    expected.push_back(std::string("finish ") + name);
  }
  EXPECT_EQ(outcome.events, expected);
  // Exactly one notice for three timed-out files, naming the holder's process. This is how the
  // test sees that b.vqf and c.vqf failed without a wait of their own.
  EXPECT_EQ(notices, std::vector<std::optional<pid_t>>{holder.Pid()});
  for (const char* name : {"a.vqf", "b.vqf", "c.vqf"}) EXPECT_EQ(ReadWholeFile(dir.File(name)), kOld) << name;
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "b.vqf", "c.vqf"}));
}

// With one folder sync a run, a journaled folder is synced once after its last file, and what
// is told of its files waits for that sync; elsewhere each file keeps its own steps (on FAT two
// syncs of the folder a file).
TEST(BatchTest, SyncsAJournaledFolderOnceAfterItsLastFileAndTellsOfItsFilesAfterThat) {
  // The expected syncs follow from three files in two folders: one for each folder gives 2, one
  // for each file gives 3, and two for each file gives 6.
  struct Case {
    RenameSafety safety;
    std::size_t folderSyncs;
    std::vector<std::string> events;
  };
  const std::vector<std::string> eachInTurn{"start a.vqf",  "finish a.vqf",      "start b.vqf",
                                            "finish b.vqf", "start other/c.vqf", "finish other/c.vqf"};
  const Case cases[] = {
      {RenameSafety::Journaled,
       2,
       {"start a.vqf", "start b.vqf", "sync", "finish a.vqf", "finish b.vqf", "start other/c.vqf", "sync",
        "finish other/c.vqf"}},
      {RenameSafety::Plain, 3, eachInTurn},
      {RenameSafety::NotAtomic, 6, eachInTurn},
  };
  for (const Case& known : cases) {
    TempDir dir;
    for (const char* name : {"a.vqf", "b.vqf"}) dir.Write(name, kOld);
    const std::string other = dir.Path() + "/other";
    ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
    testing::WriteWholeFile(other + "/c.vqf", kOld);
    // Wraps the real file system for its log and for the rename safety it can pretend, so all
    // three cases run on whatever disk the test has. The files are really written.
    testing::FailingFileSystem fileSystem(RealFileSystem(), 0);
    fileSystem.PretendRenameSafety(known.safety);
    std::vector<std::string> events;
    // Holds the count as of the latest callback; after the run that is the finish of other/c.vqf.
    std::size_t syncsSeen = 0;
    BatchCallbacks callbacks;
    // Called ahead of each event, it places a "sync" before the first callback that follows it. In
    // the journaled case the log grows from 0 to 1 between "start b.vqf" and "finish a.vqf", so
    // "sync" lands between them. In the other cases only the number is kept, as their event lists
    // name no syncs.
    const auto noteSyncs = [&] {
      const auto& log = fileSystem.Log();
      const auto syncs = static_cast<std::size_t>(std::count(log.begin(), log.end(), "SyncDirectory"));
      if (known.safety == RenameSafety::Journaled && syncs > syncsSeen) events.push_back("sync");
      syncsSeen = syncs;
    };
    callbacks.FileStarted = [&](const std::string& name) {
      noteSyncs();
      events.push_back("start " + name);
    };
    callbacks.FileFinished = [&](const std::string& name) {
      noteSyncs();
      events.push_back("finish " + name);
    };
    BatchOptions options;
    options.Directory = dir.Path();
    options.OneFolderSyncPerRun = true;

    EXPECT_EQ(WriteBatch(EntriesWith({"a.vqf", "b.vqf", "other/c.vqf"}, NewTitle()), callbacks, options,
                         fileSystem),
              0);

    EXPECT_EQ(syncsSeen, known.folderSyncs);
    EXPECT_EQ(events, known.events);
    for (const std::string& path : {dir.File("a.vqf"), dir.File("b.vqf"), other + "/c.vqf"})
      EXPECT_EQ(ReadWholeFile(path), kNew) << path;
  }
}

// Where the caller stops a batch, the file it was on stays as it was and nothing is left
// behind: while the file waits for a stopped writer, as its turn comes, or between blocks of
// its copy. The files before it are written; those after it are not taken up.
enum class StopPoint { WhileWaiting, AsTheTurnComes, BetweenBlocks };

// The stop always falls on b.vqf, the second of three, so there is one finished file before it and
// one untouched file after it to check.
class BatchCancelTest : public ::testing::TestWithParam<StopPoint> {};

TEST_P(BatchCancelTest, LeavesTheFileItWasOnAndThoseAfterItAsTheyWere) {
  const StopPoint stop = GetParam();
  TempDir dir;
  for (const char* name : {"a.vqf", "b.vqf", "c.vqf"}) dir.Write(name, kOld);
  Outcome outcome;
  BatchCallbacks callbacks = Recording(outcome);
  std::string current;
  bool stopping = false;
  std::unique_ptr<testing::StoppedHolder> holder;
  // A copy of the recording callback, needed because FileStarted is replaced next and the new one
  // still has to record the event.
  const auto record = callbacks.FileStarted;
  callbacks.FileStarted = [&](const std::string& name) {
    record(name);
    current = name;
    // The start of a file is told before its turn is asked for, so a holder made here is in place
    // when the batch comes to wait. It relies on the batch having given up the turn it had for
    // a.vqf.
    if (stop == StopPoint::WhileWaiting && name == "b.vqf") {
      holder = std::make_unique<testing::StoppedHolder>(dir.Path());
      stopping = true;
    }
  };
  // The flag is only ever raised: joining it with its old value keeps a later call from clearing a
  // stop already asked for. For b.vqf the report comes while the copy is under way, before the
  // file is replaced.
  callbacks.Progress = [&](int) {
    stopping = stopping || (stop == StopPoint::BetweenBlocks && current == "b.vqf");
  };
  BatchOptions options;
  // Called when a turn has been obtained. Comparing with b.vqf works because the turn is taken
  // again for that file and not kept from a.vqf.
  options.Waiting.Taken = [&] {
    stopping = stopping || (stop == StopPoint::AsTheTurnComes && current == "b.vqf");
  };
  // The batch learns of the stop only by asking here. The other callbacks just raise the flag and
  // throw nothing themselves.
  options.Waiting.Cancelled = [&] { return stopping; };

  EXPECT_THROW(
      WriteBatch(EntriesWith({"a.vqf", "b.vqf", "c.vqf"}, NewTitle()), callbacks, In(dir.Path(), options)),
      Cancelled);

  // The file stopped at still gets its finish, with no error event, and c.vqf is never started.
  // The stop reaches the caller only as the Cancelled exception.
  EXPECT_EQ(outcome.events,
            (std::vector<std::string>{"start a.vqf", "finish a.vqf", "start b.vqf", "finish b.vqf"}));
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), kNew);
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), kOld);
  EXPECT_EQ(ReadWholeFile(dir.File("c.vqf")), kOld);
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "b.vqf", "c.vqf"}));
}

INSTANTIATE_TEST_SUITE_P(Points, BatchCancelTest,
                         ::testing::Values(StopPoint::WhileWaiting, StopPoint::AsTheTurnComes,
                                           StopPoint::BetweenBlocks),
                         [](const auto& testInfo) {
                           // Turns the parameter into the test's name. There is no default, so a
                           // compiler that checks enum switches can point out a stop point added
                           // without a name.
                           switch (testInfo.param) {
                             case StopPoint::WhileWaiting:
                               return std::string("WhileWaiting");
                             case StopPoint::AsTheTurnComes:
                               return std::string("AsTheTurnComes");
                             case StopPoint::BetweenBlocks:
                               return std::string("BetweenBlocks");
                           }
                           return std::string();
                         });

}  // namespace
}  // namespace belvane
