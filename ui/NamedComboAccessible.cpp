/*
 * Makes named combo boxes report their accessible name as the name and their current text as the
 * value, through an interface factory.
 */
#include "ui/NamedComboAccessible.h"

namespace belvane::ui {
namespace {

QAccessibleInterface* NamedComboFactory(const QString&, QObject* object) {
  auto* box = qobject_cast<QComboBox*>(object);
  // Null leaves unnamed boxes and other objects to the remaining factories.
  if (!box || box->accessibleName().isEmpty()) return nullptr;
  return new NamedComboAccessible(box);
}

}  // namespace

QString NamedComboAccessible::text(QAccessible::Text kind) const {
  const auto* box = static_cast<const QComboBox*>(widget());
  if (kind == QAccessible::Name) return box->accessibleName();
  if (kind == QAccessible::Value) return box->currentText();
  return QAccessibleWidget::text(kind);
}

void SpeakByName(QComboBox& box, const QString& name) {
  // The static runs its initialiser once, so many boxes share one installed factory.
  static const bool installed = [] {
    QAccessible::installFactory(NamedComboFactory);
    return true;
  }();
  (void)installed;
  // The name must be set before the query below, as the factory turns unnamed boxes away.
  box.setAccessibleName(name);
  // Qt keeps the first interface it made for the box, which named it by its value.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&box))
    if (!dynamic_cast<NamedComboAccessible*>(made))
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace belvane::ui
