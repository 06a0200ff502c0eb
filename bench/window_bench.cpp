// Benchmark 4: the window, offscreen. Filling the file list, answering a click, what the
// progress bar costs a large write, starting on a large folder, and the time and memory it
// takes to start on a folder of a million files.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "bench/Fixtures.h"
#include "bench/Limits.h"
#include "bench/Measure.h"
#include "bench/Options.h"
#include "bench/Spawn.h"
#include "bench/StartTime.h"
#include "bench/WorkDir.h"
#include "tests/support/RunProcess.h"
#include "ui/Unit1.h"
#include "vqf/HeaderSummary.h"

namespace belvane::bench {
namespace {

struct Settings : CommonOptions {
  std::string window = BELVANE_WINDOW_PATH;
  int files = 10000;
  int bigMiB = 256;
  int startFiles = 100000;
  int idleFiles = 1000000;
};

constexpr double kFrame = 0.016;
constexpr double kListGoal = 0.2;
constexpr double kWriteGoal = 1.05;
constexpr double kStartGoal = 0.5;
constexpr double kStartCutOff = 30;
// 2 s until idle where `ls -1` of the same million names took 3 s.
constexpr double kIdleGoal = 2.0 / 3.0;
constexpr std::uint64_t kPeakGoal = 250'000'000;
constexpr std::uint64_t kMegabyte = 1'000'000;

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

// `count` empty files "f0000000.vqf"... in `folder`, made on a few threads: the start lists
// names and reads none of the files.
void MakeEmptyVqfFiles(const std::string& folder, int count) {
  const int threads = 6;
  std::vector<std::string> failures(threads);
  std::vector<std::thread> makers;
  for (int part = 0; part < threads; ++part)
    makers.emplace_back([&, part] {
      for (int i = part; i < count; i += threads) {
        char name[32];
        std::snprintf(name, sizeof name, "/f%07d.vqf", i);
        const std::string path = folder + name;
        const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (made < 0 || ::close(made) != 0) {
          failures[static_cast<std::size_t>(part)] = "cannot make " + path + ": " + std::strerror(errno);
          return;
        }
      }
    });
  for (std::thread& maker : makers) maker.join();
  for (const std::string& failure : failures)
    if (!failure.empty()) throw std::runtime_error(failure);
}

// Runs `executable` in `folder` to its end, its output thrown away: the seconds it took and its
// peak resident memory, as the kernel kept them for it.
IdleStart RunMeasured(const std::string& executable, const std::vector<std::string>& args,
                      const std::string& folder) {
  testing::ProcessOptions options;
  options.cwd = folder;
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = testing::StartProcess(executable, args, options);
  int status = 0;
  rusage usage{};
  pid_t ended;
  while ((ended = ::wait4(child, &status, 0, &usage)) < 0 && errno == EINTR) {
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
  if (ended != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(executable + " did not end well");
  return {seconds.count(), static_cast<std::uint64_t>(usage.ru_maxrss) * 1024};
}

std::string FormatMegabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / kMegabyte);
  return text;
}

std::uint64_t MedianBytes(std::vector<std::uint64_t> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The window's own program started on a folder of a million files, until its event loop first
// waits with the list filled, and the most memory it held on the way; held against `ls -1`,
// which reads the same names, sorts them in the user's language and prints them.
void StartOnMillionFiles(const Settings& settings, const WorkDir& work) {
  const std::string folder = work.Folder("start-million");
  MakeEmptyVqfFiles(folder, settings.idleFiles);
  std::vector<std::uint64_t> windowPeaks;
  std::vector<std::uint64_t> lsPeaks;
  const auto pairing = AlternateTimed(
      settings.runs,
      [&] {
        const IdleStart start = StartUntilIdle(settings.window, {folder}, kStartCutOff);
        windowPeaks.push_back(start.peakBytes);
        return start.seconds;
      },
      [&] {
        const IdleStart listing = RunMeasured("/bin/ls", {"-1", folder}, folder);
        lsPeaks.push_back(listing.peakBytes);
        return listing.seconds;
      });
  const std::string files = std::to_string(settings.idleFiles);
  PrintRatioRow("4e. window start on a folder of " + files + " files, until idle", "window", "ls -1", pairing,
                kIdleGoal);
  const std::uint64_t peak = MedianBytes(windowPeaks);
  const std::uint64_t lsPeak = MedianBytes(lsPeaks);
  PrintRow({"4f. window's peak memory on that folder, until idle", "window " + FormatMegabytes(peak),
            "ls -1 " + FormatMegabytes(lsPeak),
            FormatMegabytes(peak) + ", ratio " +
                FormatRatio(static_cast<double>(peak) / static_cast<double>(lsPeak)),
            "<= " + FormatMegabytes(kPeakGoal), peak <= kPeakGoal});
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
  AddSizeOption(app, "--idle-files", settings.idleFiles,
                "entries in the folder the window starts on for its time until idle and peak memory");
  CLI11_PARSE(app, argc, argv);

  return RunInWorkDir("window_bench", settings.workRoot, [&](const WorkDir& work) {
    FillFileList(settings, work);
    ClickEntry(settings, work);
    WriteThroughWindow(settings, work);
    StartOnLargeFolder(settings, work);
    StartOnMillionFiles(settings, work);
  });
}
