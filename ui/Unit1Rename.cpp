// "Rename from tags…" carried out: each file renamed in its folder's writer turn, its name made
// of the tags read in that turn, on a worker thread while the window keeps painting.
#include <optional>

#include "io/Paths.h"
#include "io/RenameWithoutReplacing.h"
#include "ui/BatchHold.h"
#include "ui/Unit1.h"
#include "vqf/HeaderSummary.h"
#include "vqf/NamePattern.h"
#include "vqf/RenamePreview.h"

namespace belvane::ui {

void TForm1::RenameFromTags(const std::string& directory, const std::vector<std::string>& names,
                            const std::string& text) {
  const NamePattern pattern = NamePattern::ForNaming(text);
  const InputHold::During noInput(*inputHold_);
  // Each file's name once its rename is over, to select it by.
  std::vector<std::string> named;
  {
    BatchHold hold(batchRunning_, {WriteButton, ExitButton});
    UpdateUndoAction();
    writeStage_ = WriteStage::Busy;
    BatchThread thread;
    int begun = 0;
    const int total = static_cast<int>(names.size());
    const TurnWaiting waiting = WaitingShown(thread, begun, total);
    TidiedFolders tidied;
    FileSystem& fileSystem = *fileSystem_;
    thread.Run([&] {
      for (const std::string& name : names) {
        FileBegun(thread, name, ++begun, total);
        const std::string path = JoinPath(directory, name);
        std::string chosen = name;
        const auto choose = [&](File& file) -> std::optional<std::string> {
          HeaderSummary held;
          InspectHeader(file, held);
          chosen = NameGivenBy(pattern, held, path);
          if (chosen == name) return std::nullopt;
          return chosen;
        };
        try {
          named.push_back(RenameAsChosen(fileSystem, path, choose, waiting, &tidied).value_or(name));
        } catch (const Cancelled&) {
          // Asked for by the close request, which is carried out below.
          break;
        } catch (const FailureAfterRename& error) {
          named.push_back(chosen);
          thread.Call([&] { ShowFailure(name, error.what()); });
        } catch (const std::exception& error) {
          named.push_back(name);
          thread.Call([&] { ShowFailure(name, error.what()); });
        }
        thread.Call([this] { ShowWriting(QString()); });
      }
    });
  }
  UpdateUndoAction();
  DescribeProgress(QString());
  if (writeStage_ == WriteStage::Closing) {
    close();
    return;
  }
  DirectoryListBox1->Refresh();
  if (FileListBox1->Directory() == directory) FileListBox1->SelectNames(named);
}

}  // namespace belvane::ui
