#pragma once
// "All tags": every row of the tag table for the selected files, each with its text and
// "Change" and "Remove" boxes. Only the ticked rows are written, to every selected file, as
// belvane-cli write writes them. A tag the files hold with different texts shows "(different)"
// and can be changed only once its text has been edited; it can always be removed.
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>

#include <array>
#include <functional>
#include <string>

#include "ui/CommentMemo.h"
#include "vqf/TagEdits.h"
#include "vqf/TagTable.h"

namespace belvane::ui {

// What a row starts with: the text (as the window shows it), or that the files differ.
struct TagStart {
  QString Text;
  bool Different = false;
};
using TagStarts = std::array<TagStart, kTagCount>;

class AllTagsDialog : public QDialog {
 public:
  AllTagsDialog(QWidget* parent, const QString& title, const TagStarts& starts);

  // The ticked rows as edits; raises when a text holds a character the code page cannot store.
  TagEdits Edits() const;
  // The row's text as the window shows it.
  QString TextOf(TagIndex tag) const;

  // A person edited the row's text: its new text, as the window shows it.
  std::function<void(TagIndex tag, const QString& text)> TextEdited;

  QWidget* Field(TagIndex tag) const;
  QCheckBox* ChangeBox(TagIndex tag) const { return rows_[tag].change; }
  QCheckBox* RemoveBox(TagIndex tag) const { return rows_[tag].remove; }
  QPushButton* WriteButton() const;

 private:
  struct Row {
    QLineEdit* edit = nullptr;
    CommentMemo* memo = nullptr;
    QCheckBox* change = nullptr;
    QCheckBox* remove = nullptr;
  };
  void AddRow(QGridLayout& grid, TagIndex tag, const TagStart& start);
  void Edited(TagIndex tag);
  void UpdateWriteButton();

  std::array<Row, kTagCount> rows_;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace belvane::ui
