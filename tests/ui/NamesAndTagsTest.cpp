// "Tags from names…" and "Rename from tags…" in the file list's menu: their preview tables
// against the companion's dry runs on the same files (results, clashes, refusals, unchanged
// files, a pattern refused once), OK carrying out exactly what was meant through the turn,
// a file the companion changed between preview and OK, the menu's texts, and the keyboard.
#include <sys/stat.h>
#include <QAccessible>
#include <QMenu>

#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <tuple>

#include "tests/support/CaseFoldingFileSystem.h"
#include "tests/support/RunProcess.h"
#include "tests/ui/WindowFixture.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::ProcessOptions;
using belvane::testing::ProcessResult;
using belvane::testing::ReadWholeFile;
using belvane::testing::RunProcess;
using belvane::testing::VqfBuilder;

// The same arguments must give the same bytes: the tests call this again to say what a whole file
// should hold. An empty title still adds a NAME chunk, whereas an empty track adds no TRCK at all.
std::string Song(const std::string& title, const std::string& track = "") {
  VqfBuilder song;
  song.Comm(1, 96, 44).Add("NAME", title);
  if (!track.empty()) song.Add("TRCK", track);
  return song.Data("stream", 6).Build();
}

// An inode that stays the same shows that the name still leads to the same file, which equal bytes
// alone would not show. A failed stat is recorded as a failure and gives 0, as `info` starts
// zeroed.
ino_t InodeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

// What is said of each file, in the companion's words: "would write", "would rename -> NAME",
// "unchanged", or the refusal's reason.
using Verdicts = std::map<std::string, std::string>;

// Takes changed and unchanged files from standard output and refusals from standard error. The
// result is keyed by file name, so the order of the lines plays no part in a comparison.
Verdicts CompanionVerdicts(const ProcessResult& result) {
  Verdicts said;
  std::istringstream out(result.out);
  for (std::string line; std::getline(out, line);) {
    if (line.rfind("would write ", 0) == 0) said[line.substr(12)] = "would write";
    if (line.rfind("unchanged ", 0) == 0) said[line.substr(10)] = "unchanged";
    // For "would rename a.vqf -> Night.vqf" the arrow is at 18, so the five characters from 13 are
    // the file and what follows the arrow is the new name. The first arrow counts, so a test
    // file's name must not contain one.
    const std::size_t arrow = line.find(" -> ");
    if (line.rfind("would rename ", 0) == 0 && arrow != std::string::npos)
      said[line.substr(13, arrow - 13)] = "would rename -> " + line.substr(arrow + 4);
  }
  std::istringstream err(result.err);
  for (std::string line; std::getline(err, line);) {
    const std::string prefix = "belvane-cli: ";
    // The search starts behind the prefix, whose own colon would otherwise be found. It stops at
    // the first ": " after the file's name, so a reason with a colon of its own, as in "%{title}:
    // the text has…", is kept whole.
    const std::size_t colon = line.find(": ", prefix.size());
    said[line.substr(prefix.size(), colon - prefix.size())] = line.substr(colon + 2);
  }
  return said;
}

class NamesAndTagsTest : public WindowTest {
 protected:
  // The files are written before the window opens, so that its listing has them. The click on
  // Button1 then selects them all, and the dialogs work on the selection.
  void OpenOn(const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) WriteVqf(name, bytes);
    OpenWindow();
    QTest::mouseClick(form->Button1, Qt::LeftButton);
  }
  // Hands over every file listed in the window, selected or not, in the list's order. The names
  // are bare, so the companion has to run in the test's folder.
  ProcessResult Companion(std::vector<std::string> args) {
    for (const QString& name : Texts(*form->FileListBox1)) args.push_back(name.toStdString());
    ProcessOptions options;
    options.cwd = folder.Path();
    return RunProcess(BELVANE_CLI_PATH, args, options);
  }
  // Only for use while a dialog is open: with none, NamesDialog() is null. Code that waits for a
  // dialog to come or go asks the form instead.
  NamePreviewDialog& Dialog() { return *form->NamesDialog(); }
  // With the old pattern selected, the first key replaces it. The tests read the table straight
  // after the last key, so they count on the preview having caught up by then.
  void Type(const QString& pattern) {
    Dialog().PatternEdit()->selectAll();
    QTest::keyClicks(Dialog().PatternEdit(), pattern);
  }
  // Each row as file, result and mark.
  std::vector<std::vector<QString>> Rows() {
    std::vector<std::vector<QString>> rows;
    QTableWidget& table = *Dialog().Table();
    // item() gives null for a cell that was never set, so this needs all three cells of a row to
    // be filled, with empty text where there is nothing to say.
    for (int row = 0; row < table.rowCount(); ++row)
      rows.push_back({table.item(row, 0)->text(), table.item(row, 1)->text(), table.item(row, 2)->text()});
    return rows;
  }
  // The rows in the companion's words, `would` for a file that would change.
  Verdicts WindowVerdicts(const std::string& would, bool renames) {
    Verdicts said;
    for (const std::vector<QString>& row : Rows()) {
      // An empty mark stands for a file that would change, and "unchanged" already is the
      // companion's word. So {"c.vqf", "Twin.vqf", "clash: A file of the new name exists"} becomes
      // the bare reason, and {"a.vqf", "Night.vqf", ""} becomes "would rename -> Night.vqf".
      std::string mark = row[2].toStdString();
      for (const char* prefix : {"clash: ", "refused: "})
        if (mark.rfind(prefix, 0) == 0) mark = mark.substr(std::string(prefix).size());
      if (mark.empty()) mark = renames ? would + " -> " + row[1].toStdString() : would;
      said[row[0].toStdString()] = mark;
    }
    return said;
  }
  // Waits for both, the dialog gone and the batch finished, while events keep running. Checking
  // the folder after the dialog alone had closed could catch the files halfway through.
  void PressOk() {
    QTest::mouseClick(Dialog().OkButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form->NamesDialog() && !form->BatchRunning(), 20000);
  }
  std::vector<QString> SelectedNames() {
    std::vector<QString> names;
    for (const int row : SelectedRows(*form->FileListBox1)) names.push_back(Texts(*form->FileListBox1)[row]);
    return names;
  }
};

// One file for each outcome of "%{title}": a gets a free name, b and c want the same one, d has no
// title, e would be hidden, f wants the name Kept.vqf already has, and g would get a name kept for
// the writers.
const std::map<std::string, std::string> kRenamed{{"a.vqf", Song("Night")},   {"b.vqf", Song("Twin")},
                                                  {"c.vqf", Song("Twin")},    {"d.vqf", Song("")},
                                                  {"e.vqf", Song(".hidden")}, {"Kept.vqf", Song("Kept")},
                                                  {"f.vqf", Song("Kept")},    {"g.vqf", Song("~temporary")}};

TEST_F(NamesAndTagsTest, RenamePreviewIsTheCompanionsDryRun) {
  OpenOn(kRenamed);
  form->OpenRenameFromTags();
  Type("%{title}");
  // No Twin.vqf exists yet, but b's row has claimed it, so c clashes and b does not. The rows
  // follow the list's order, which ignores case: Kept.vqf comes after g.vqf.
  const std::vector<std::vector<QString>> expected{
      {"a.vqf", "Night.vqf", ""},
      {"b.vqf", "Twin.vqf", ""},
      {"c.vqf", "Twin.vqf", "clash: A file of the new name exists"},
      {"d.vqf", "", "refused: title is empty; the name is kept"},
      {"e.vqf", "", "refused: .hidden.vqf begins with a dot, which hides it; the name is kept"},
      {"f.vqf", "Kept.vqf", "clash: A file of the new name exists"},
      {"g.vqf", "",
       "refused: ~temporary.vqf is a name the writers write new versions through; the name is kept"},
      {"Kept.vqf", "Kept.vqf", "unchanged"}};
  EXPECT_EQ(Rows(), expected);
  // Two files can be renamed, and that is enough for OK; the clashes and refusals beside them do
  // not turn it off.
  EXPECT_TRUE(Dialog().OkButton()->isEnabled());
  EXPECT_EQ(WindowVerdicts("would rename", true),
            CompanionVerdicts(Companion({"rename", "--dry-run", "--to=%{title}"})));
}

// As on vfat: a name another file has in another case is taken, in the preview and in the turn.
TEST_F(NamesAndTagsTest, ANameTakenOnlyInCaseIsAClashWhereTheFolderIgnoresCase) {
  belvane::testing::CaseFoldingFileSystem folding(RealFileSystem());
  OpenOn({{"a.vqf", Song("SONG")}, {"Song.vqf", Song("Song")}});
  // Set before the dialog opens, so that the preview is already made with names compared this way.
  // The test's own folder may well tell SONG.vqf from Song.vqf.
  form->SetFileSystem(folding);
  form->OpenRenameFromTags();
  Type("%{title}");
  EXPECT_EQ(Rows(),
            (std::vector<std::vector<QString>>{{"a.vqf", "SONG.vqf", "clash: A file of the new name exists"},
                                               {"Song.vqf", "Song.vqf", "unchanged"}}));
  EXPECT_FALSE(Dialog().OkButton()->isEnabled()) << "nothing the rename would do";
  Dialog().reject();
  ClickRow(*form->FileListBox1, 0);
  form->OpenRenameFromTags();
  // A click would do nothing on a button that is off, so the dialog is accepted directly. This way
  // the turn itself has to find the clash, without the preview's help.
  Dialog().accept();
  QTRY_VERIFY_WITH_TIMEOUT(!form->NamesDialog() && !form->BatchRunning(), 20000);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error in a.vqf - A file of the new name exists");
  EXPECT_EQ(Texts(*form->FileListBox1), (std::vector<QString>{"a.vqf", "Song.vqf"}));
  EXPECT_EQ(ReadWholeFile(folder.File("Song.vqf")), Song("Song"));
}

TEST_F(NamesAndTagsTest, APatternTheLanguageRefusesIsSaidOnceAndNothingCanBeDone) {
  OpenOn({{"a.vqf", Song("Night", "1")}});
  // One pattern names a key that does not exist, the other puts two keys side by side with no text
  // between them to part a name at.
  for (const auto& [open, option, pattern] :
       std::vector<std::tuple<std::function<void()>, std::string, QString>>{
           {[&] { form->OpenRenameFromTags(); }, "rename --dry-run --to=", "%{nokey}"},
           {[&] { form->OpenTagsFromNames(); }, "write --dry-run --from-name=", "%{track}%{title}"}}) {
    open();
    Type(pattern);
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(Dialog().OkButton()->isEnabled());
    const std::string fault = Dialog().FaultLabel()->text().toStdString();
    // Split at white space: "rename --dry-run --to=" with "%{nokey}" gives three arguments, the
    // last being "--to=%{nokey}". A pattern with a space in it would be torn apart here.
    std::istringstream args(option + pattern.toStdString());
    std::vector<std::string> split{std::istream_iterator<std::string>(args), {}};
    const ProcessResult said = Companion(split);
    EXPECT_EQ(said.exitCode, 2);
    EXPECT_FALSE(fault.empty());
    // Looked for between ": " and the line's end, so the window's text must be the companion's
    // full wording and not just a piece of it.
    EXPECT_NE(said.err.find(": " + fault + "\n"), std::string::npos) << said.err << " / " << fault;
    // Closed before the next round, so that Dialog() there can only mean the dialog just opened.
    Dialog().reject();
  }
}

TEST_F(NamesAndTagsTest, TagsFromNamesPreviewIsTheCompanionsDryRun) {
  OpenOn({{"01 - Night.vqf", Song("")},
          {"02 - Same.vqf", Song("Same", "02")},
          {"no match.vqf", Song("")},
          {"03 - Caf\xC3\xA9.vqf", Song("")},
          {"04 - \xE6\x97\xA5.vqf", Song("")}});
  form->OpenTagsFromNames();
  EXPECT_EQ(Dialog().PatternEdit()->text(), "%{track} - %{title}") << "the pattern a person starts from";
  // The track is text and keeps its zero: "02" in the name equals the "02" in the file, which
  // makes that file unchanged. The \xC3\xA9 in 03 is a letter Windows-1252 has; the character in
  // 04 is not.
  const std::vector<std::vector<QString>> expected{
      {"01 - Night.vqf", "track: 01; title: Night", ""},
      {"02 - Same.vqf", "track: 02; title: Same", "unchanged"},
      {QString::fromUtf8("03 - Caf\xC3\xA9.vqf"), QString::fromUtf8("track: 03; title: Caf\xC3\xA9"), ""},
      {QString::fromUtf8("04 - \xE6\x97\xA5.vqf"), "",
       QString::fromUtf8("refused: %{title}: the text has a character that Windows-1252 cannot hold: "
                         "\"\xE6\x97\xA5\" (U+65E5)")},
      {"no match.vqf", "", "refused: the name does not match %{track} - %{title}"}};
  EXPECT_EQ(Rows(), expected);
  EXPECT_EQ(WindowVerdicts("would write", false),
            CompanionVerdicts(Companion({"write", "--dry-run", "--from-name=%{track} - %{title}"})));
}

TEST_F(NamesAndTagsTest, OkRenamesWhatThePreviewSaysAndNoClashIsCarriedOut) {
  OpenOn(kRenamed);
  form->OpenRenameFromTags();
  Type("%{title}");
  PressOk();
  // Files take their turns in the list's order: b has become Twin.vqf by the time c asks for that
  // name, so c stays where it is.
  EXPECT_EQ(Texts(*form->FileListBox1), (std::vector<QString>{"c.vqf", "d.vqf", "e.vqf", "f.vqf", "g.vqf",
                                                              "Kept.vqf", "Night.vqf", "Twin.vqf"}));
  EXPECT_EQ(ReadWholeFile(folder.File("Kept.vqf")), Song("Kept")) << "never in another file's place";
  EXPECT_EQ(ReadWholeFile(folder.File("Twin.vqf")), Song("Twin"));
  std::vector<QString> said;
  for (const ShownBox& box : boxes) said.push_back(box.text);
  // One box for each file that was not renamed, in the order of the list. Kept.vqf already has its
  // name and gets none.
  EXPECT_EQ(said, (std::vector<QString>{
                      "Error in c.vqf - A file of the new name exists",
                      "Error in d.vqf - title is empty; the name is kept",
                      "Error in e.vqf - .hidden.vqf begins with a dot, which hides it; the name is kept",
                      "Error in f.vqf - A file of the new name exists",
                      "Error in g.vqf - ~temporary.vqf is a name the writers write new versions through; "
                      "the name is kept"}));
  EXPECT_EQ(SelectedNames(), (std::vector<QString>{"c.vqf", "d.vqf", "e.vqf", "f.vqf", "g.vqf", "Kept.vqf",
                                                   "Night.vqf", "Twin.vqf"}))
      << "the files meant, under their names now";
  form->OpenRenameFromTags();
  EXPECT_EQ(Dialog().PatternEdit()->text(), "%{title}") << "remembered for the run";
}

// The preview named the file by the title it had; the turn names it by the one the companion
// gave it since, as `rename` itself would.
TEST_F(NamesAndTagsTest, AFileTheCompanionChangedAfterThePreviewIsDecidedInItsTurn) {
  OpenOn({{"a.vqf", Song("Before")}, {"keep.vqf", Song("keep")}});
  // A write before, whose undo the rename leaves as it was.
  ClickRow(*form->FileListBox1, 1);
  // Makes keep.vqf the last file written by the window, so there is an undo the rename could
  // disturb. Its title already matches its name, so the rename leaves the file itself alone.
  form->Edit_Author->setText("Someone");
  QTest::mouseClick(form->WriteButton, Qt::LeftButton);
  QAction& undo = *form->FileListMenu()->actions().front();
  ASSERT_TRUE(undo.isEnabled());
  // Right after a write the window drops clicks for a moment.
  form->Button1Click();
  form->OpenRenameFromTags();
  Type("%{title}");
  ASSERT_EQ(Rows()[0][1], "Before.vqf");
  ProcessOptions options;
  options.cwd = folder.Path();
  ASSERT_EQ(RunProcess(BELVANE_CLI_PATH, {"write", "-q", "--title=After", "a.vqf"}, options).exitCode, 0);
  PressOk();
  EXPECT_EQ(Texts(*form->FileListBox1), (std::vector<QString>{"After.vqf", "keep.vqf"}));
  // The message is only built when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
  EXPECT_EQ(undo.text(), QString::fromUtf8("Undo last Write (\u201ckeep.vqf\u201d)"));
  EXPECT_TRUE(undo.isEnabled()) << "Ctrl+Z in the list still undoes that write";
}

TEST_F(NamesAndTagsTest, OkWritesTheTagsLeavesUnchangedFilesAloneAndCanBeUndone) {
  OpenOn({{"01 - Night.vqf", Song("Old")},
          {"02 - Same.vqf", Song("Same", "02")},
          {"04 - Four.vqf", Song("Old four")},
          {"x.vqf", Song("X")}});
  // Taken before anything is written, to show later that a file already holding its tags was not
  // replaced by an equal copy.
  const ino_t same = InodeOf(folder.File("02 - Same.vqf"));
  form->OpenTagsFromNames();
  // Between the preview and OK the companion gives 01 the tags its name holds: its turn then
  // finds it unchanged.
  ProcessOptions options;
  options.cwd = folder.Path();
  ASSERT_EQ(RunProcess(BELVANE_CLI_PATH, {"write", "-q", "--from-name=%{track} - %{title}", "01 - Night.vqf"},
                       options)
                .exitCode,
            0);
  const std::string byCompanion = ReadWholeFile(folder.File("01 - Night.vqf"));
  const ino_t written = InodeOf(folder.File("01 - Night.vqf"));
  // Made once the dialog is open and fitting its pattern, so only the choice of files made earlier
  // keeps it from being written.
  WriteVqf("03 - New.vqf", Song(""));

  PressOk();

  EXPECT_EQ(InodeOf(folder.File("02 - Same.vqf")), same);
  EXPECT_EQ(InodeOf(folder.File("01 - Night.vqf")), written);
  EXPECT_EQ(ReadWholeFile(folder.File("01 - Night.vqf")), byCompanion);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error in x.vqf - the name does not match %{track} - %{title}");
  EXPECT_EQ(ReadWholeFile(folder.File("x.vqf")), Song("X"));
  EXPECT_EQ(ReadWholeFile(folder.File("03 - New.vqf")), Song("")) << "not among the files meant";
  // Asks about the files in the window's list, where 03 is still absent. A file without a track
  // leaves its place empty, hence "|X;".
  const ProcessResult shown = Companion({"show", "--format=%{track}|%{title};"});
  EXPECT_EQ(shown.out, "01|Night;02|Same;04|Four;|X;") << shown.err;
  QAction& undo = *form->FileListMenu()->actions().front();
  // 01 and 02 were found unchanged and x was refused, so 04 is the only file this batch wrote and
  // the one the undo is for.
  EXPECT_EQ(undo.text(), QString::fromUtf8("Undo last Write (\u201c04 - Four.vqf\u201d)"));
  form->UndoLastWrite();
  EXPECT_EQ(ReadWholeFile(folder.File("04 - Four.vqf")), Song("Old four"));
}

TEST_F(NamesAndTagsTest, MenuTextsSayWhatTheyApplyTo) {
  OpenOn({{"a.vqf", Song("A")}, {"b.vqf", Song("B")}});
  QListView& list = *form->FileListBox1;
  // Opens the menu by key each time, as a person would, so the texts read are those for the
  // selection of that moment. It is hidden again so that the next clicks reach the list.
  const auto items = [&] {
    QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
    const QList<QAction*> actions = form->FileListMenu()->actions();
    std::vector<std::pair<QString, bool>> shown{{actions[3]->text(), actions[3]->isEnabled()},
                                                {actions[4]->text(), actions[4]->isEnabled()}};
    form->FileListMenu()->hide();
    return shown;
  };
  using Items = std::vector<std::pair<QString, bool>>;
  EXPECT_EQ(items(), (Items{{QString::fromUtf8("Tags from names\u2026 (2 files)"), true},
                            {QString::fromUtf8("Rename from tags\u2026 (2 files)"), true}}));
  ClickRow(list, 1);
  EXPECT_EQ(items(), (Items{{QString::fromUtf8("Tags from names\u2026 (\u201cb.vqf\u201d)"), true},
                            {QString::fromUtf8("Rename from tags\u2026 (\u201cb.vqf\u201d)"), true}}));
  // A click with Ctrl on the one selected row takes it out of the selection, leaving none.
  ClickRow(list, 1, Qt::ControlModifier);
  EXPECT_EQ(items(), (Items{{QString::fromUtf8("Tags from names\u2026 (no file selected)"), false},
                            {QString::fromUtf8("Rename from tags\u2026 (no file selected)"), false}}));
  EXPECT_EQ(form->OpenRenameFromTags(), nullptr);
}

// From the list's menu to the renamed file by keys alone, every control named for a screen
// reader.
TEST_F(NamesAndTagsTest, UsableByKeyboardWithEveryControlNamed) {
  OpenOn({{"a.vqf", Song("Night")}});
  QListView& list = *form->FileListBox1;
  QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
  QMenu& menu = *form->FileListMenu();
  // The indices of actions() also count entries that the Down key passes over, so three presses
  // arrive at index 4. The check that follows makes sure Return opens the dialog meant here.
  for (int i = 0; i < 3; ++i) QTest::keyClick(&menu, Qt::Key_Down);
  ASSERT_EQ(menu.activeAction(), menu.actions()[4]);
  QTest::keyClick(&menu, Qt::Key_Return);
  QTRY_VERIFY(form->NamesDialog() != nullptr);
  NamePreviewDialog& dialog = Dialog();
  QTRY_COMPARE(QApplication::focusWidget(), dialog.PatternEdit());
  for (QWidget* control : std::vector<QWidget*>{dialog.PatternEdit(), dialog.Table(), dialog.OkButton()}) {
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(control);
    EXPECT_FALSE(named->text(QAccessible::Name).isEmpty()) << control->metaObject()->className();
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog.PatternEdit())->text(QAccessible::Name),
            "Pattern the new names are made of:");
  QTest::keyClick(dialog.PatternEdit(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(dialog.PatternEdit(), "%{title}");
  // Keys go to whatever has the focus, so each step depends on the one before. A table widget by
  // default uses Tab to move between its cells; here Tab has to lead out of it to OK.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), dialog.Table());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), dialog.OkButton());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QTRY_VERIFY_WITH_TIMEOUT(!form->NamesDialog() && !form->BatchRunning(), 20000);
  EXPECT_EQ(Texts(list), std::vector<QString>{"Night.vqf"});
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) { return belvane::ui::testing::RunWindowTests(argc, argv); }
