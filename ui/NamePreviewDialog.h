#pragma once
// "Tags from names" and "Rename from tags": a pattern of the template language and a table of
// what it would do to each selected file (file, result, and a mark for a file left unchanged,
// a clash or a refusal), made afresh as the pattern is typed. A pattern the language refuses
// is said once, above the table. The caller gives what a pattern does (its previewer) and
// what OK does with it.
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <functional>
#include <string>
#include <vector>

namespace belvane::ui {

// One file of the preview, as the table shows it.
struct PreviewRow {
  QString File;
  QString Result;
  // Empty for a file that would change.
  QString Mark;
};

struct PatternPreview {
  // Why the pattern itself is refused; the table is then empty.
  QString Fault;
  std::vector<PreviewRow> Rows;
  // Whether OK would change any file.
  bool AnyChange = false;
};

using Previewer = std::function<PatternPreview(const std::string& pattern)>;

// The texts a dialog of this kind shows.
struct PreviewTexts {
  QString Title;
  QString Pattern;  // the pattern's caption, with its mnemonic
  QString Result;   // the result column's heading
  QString Ok;
};

class NamePreviewDialog : public QDialog {
 public:
  NamePreviewDialog(QWidget* parent, const PreviewTexts& texts, const QString& pattern, Previewer previewer);

  // The pattern as typed, in UTF-8.
  std::string Pattern() const;
  QLineEdit* PatternEdit() const { return pattern_; }
  QTableWidget* Table() const { return table_; }
  QLabel* FaultLabel() const { return fault_; }
  QPushButton* OkButton() const;

 private:
  void UpdatePreview();

  Previewer previewer_;
  QLineEdit* pattern_ = nullptr;
  QLabel* fault_ = nullptr;
  QTableWidget* table_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace belvane::ui
