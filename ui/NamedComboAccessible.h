#pragma once
// On Linux Qt names a combo box by its value and leaves its caption to a label's relation; the
// drive box has no label, and "HeaderPtr:" is not what a person hears. The window's combo
// boxes are named by their accessible name, their value told apart as the value.
#include <QAccessibleWidget>
#include <QComboBox>

namespace belvane::ui {

class NamedComboAccessible : public QAccessibleWidget {
 public:
  explicit NamedComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
  QString text(QAccessible::Text kind) const override;
};

// Names `box` `name` for a screen reader, through NamedComboAccessible.
void SpeakByName(QComboBox& box, const QString& name);

}  // namespace belvane::ui
