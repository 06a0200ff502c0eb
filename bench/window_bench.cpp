// Benchmark 4: the window, offscreen. Filling the file list, answering a click, what the
// progress bar costs a large write, and starting on a large folder.
#include <QApplication>
#include <QTest>

#include <stdexcept>

#include "bench/Fixtures.h"
#include "bench/Limits.h"
#include "bench/Measure.h"
#include "bench/Options.h"
#include "bench/Spawn.h"
#include "bench/StartTime.h"
#include "bench/WorkDir.h"
#include "ui/Unit1.h"
#include "vqf/HeaderSummary.h"

namespace belvane::bench {
namespace {

struct Settings : CommonOptions {
  std::string window = BELVANE_WINDOW_PATH;
  int files = 10000;
  int bigMiB = 256;
  int startFiles = 100000;
};

constexpr std::uint64_t kMiB = 1 << 20;
constexpr double kFrame = 0.016;
constexpr double kListGoal = 0.2;
constexpr double kWriteGoal = 1.05;
constexpr double kStartGoal = 0.5;
constexpr double kStartCutOff = 30;

// A box would wait for a person; any message at all means a run went wrong.
class FailingDialogs : public ui::Dialogs {
 public:
  void Show(const QString& caption, const QString& text, ui::MessageIcon) override {
    throw std::runtime_error((caption + " " + text).toStdString());
  }
};

class Window {
 public:
  explicit Window(const std::string& folder)
      : application_(std::make_unique<FailingDialogs>()), form_(application_, folder) {
    form_.show();
    QApplication::processEvents();
  }
  ui::TForm1& Form() { return form_; }

 private:
  ui::Application application_;
  ui::TForm1 form_;
};

void RequireListed(ui::TForm1& form, int count) {
  if (form.FileListBox1->count() != count)
    throw std::runtime_error("the file list shows " + std::to_string(form.FileListBox1->count()) +
                             " entries");
}

void PrintTimeRow(const std::string& benchmark, const std::string& limitLabel, const Pairing& pairing,
                  double goal) {
  const double measured = pairing.SubjectMedian();
  PrintRow({benchmark, "window " + FormatSeconds(measured),
            limitLabel + " " + FormatSeconds(pairing.LimitMedian()), FormatSeconds(measured),
            "< " + FormatSeconds(goal), measured < goal});
}

// Two folders of the same size, so every timed move is a change to a full list.
void FillFileList(const Settings& settings, const WorkDir& work) {
  const std::string folders[2] = {work.Folder("many-a"), work.Folder("many-b")};
  for (const auto& folder : folders) WriteVqfSet(folder, settings.files, 1000);
  Window window(work.Folder("start"));
  int next = 0;
  const auto pairing = Alternate(
      settings.QuickRuns(),
      [&] {
        window.Form().OpenDirectory(folders[next]);
        QApplication::processEvents();
        RequireListed(window.Form(), settings.files);
        next = 1 - next;
      },
      [&] { ReadDirectoryNames(folders[0]); });
  PrintTimeRow(
      "4a. file list filled with " + std::to_string(settings.files) + " entries after a directory change",
      "directory read alone", pairing, kListGoal);
}

void ClickRow(ui::TForm1& form, int row) {
  QListView* list = form.FileListBox1;
  const QRect place = list->visualRect(list->model()->index(row, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
  QApplication::processEvents();
}

// Two entries with different titles, clicked in turn, so every click changes the display.
void ClickEntry(const Settings& settings, const WorkDir& work) {
  const std::string folder = work.Folder("click");
  WriteVqfSet(folder, settings.files, 1000);
  const std::string titles[2] = {"First entry", "Second entry"};
  const std::string names[2] = {"f00000.vqf", "f00001.vqf"};
  for (int i = 0; i < 2; ++i) WriteVqf(folder + "/" + names[i], 1000, titles[i]);
  Window window(folder);
  int next = 0;
  const auto pairing = Alternate(
      settings.QuickRuns(),
      [&] {
        ClickRow(window.Form(), next);
        if (window.Form().Edit_Title->text().toStdString() != titles[next])
          throw std::runtime_error("the click did not show the entry's title");
        next = 1 - next;
      },
      [&] {
        HeaderSummary summary;
        InspectHeader(folder + "/" + names[0], summary);
      });
  PrintTimeRow("4b. click on an entry until its tags show", "inspection alone", pairing, kFrame);
}

// The window writes the four tags the inspection put in its fields; the CLI is given the same.
// Each round's title is one no round has written before, since belvane-cli write leaves a
// file that already holds its tags alone.
void WriteThroughWindow(const Settings& settings, const WorkDir& work) {
  const std::string folder = work.Folder("window-write");
  const std::string path = folder + "/big.vqf";
  WriteVqf(path, static_cast<std::uint64_t>(settings.bigMiB) * kMiB);
  Window window(folder);
  ui::TForm1& form = window.Form();
  RequireListed(form, 1);
  form.FileListBox1->setCurrentRow(0);
  form.FileListBox1Change();
  int round = 0;
  const auto nextTitle = [&round] { return "Round " + std::to_string(++round); };
  const auto pairing = Alternate(
      settings.runs,
      [&] {
        form.Edit_Title->setText(QString::fromStdString(nextTitle()));
        form.WriteButtonClick();
      },
      [&] {
        RunOrFail(settings.cli,
                  {"write", "--title=" + nextTitle(), "--author=Author", "--copyright=Copyright",
                   "--comment=Line one\nLine two", "big.vqf"},
                  folder);
      });
  HeaderSummary summary;
  InspectHeader(path, summary);
  if (summary.Title != "Round " + std::to_string(round)) throw std::runtime_error("big.vqf was not written");
  PrintRow({"4c. " + std::to_string(settings.bigMiB) + " MiB write through WriteButtonClick, progress shown",
            "window " + FormatSeconds(pairing.SubjectMedian()),
            "belvane-cli write " + FormatSeconds(pairing.LimitMedian()),
            "ratio " + FormatRatio(pairing.Ratio()), "ratio <= " + FormatRatio(kWriteGoal),
            pairing.Ratio() <= kWriteGoal});
}

// The program itself, started on a folder as a person starts it, until its event loop first
// waits with the window painted and the folder's files listed; held against `ls -f`, which
// reads the same directory and prints the names unsorted.
void StartOnLargeFolder(const Settings& settings, const WorkDir& work) {
  const std::string folder = work.Folder("start-many");
  WriteVqfSet(folder, settings.startFiles, 1000);
  const auto pairing = AlternateTimed(
      settings.runs, [&] { return SecondsUntilIdle(settings.window, {folder}, kStartCutOff); },
      [&] { return SecondsOf([&] {
              RunOrFail("/bin/ls", {"-f", folder}, folder);
            }); });
  PrintTimeRow(
      "4d. window start on a folder of " + std::to_string(settings.startFiles) + " files, list shown",
      "ls -f", pairing, kStartGoal);
}

}  // namespace
}  // namespace belvane::bench

int main(int argc, char** argv) {
  using namespace belvane::bench;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  Settings settings;
  CLI::App app{"Times the window offscreen and prints Markdown rows.", "window_bench"};
  AddCommonOptions(app, settings);
  app.add_option("--window", settings.window, "the window's program, started in benchmark 4d")
      ->capture_default_str();
  AddSizeOption(app, "--files", settings.files, "entries in the file list");
  AddSizeOption(app, "--big-mib", settings.bigMiB, "size of the written file");
  AddSizeOption(app, "--start-files", settings.startFiles, "entries in the folder the window starts on");
  CLI11_PARSE(app, argc, argv);

  return RunInWorkDir("window_bench", settings.workRoot, [&](const WorkDir& work) {
    FillFileList(settings, work);
    ClickEntry(settings, work);
    WriteThroughWindow(settings, work);
    StartOnLargeFolder(settings, work);
  });
}
