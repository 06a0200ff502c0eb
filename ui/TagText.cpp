/*
 * Converts between tag bytes in the code page and the window's Unicode text. Reading cuts at the
 * first zero byte, then decodes. Writing encodes the whole text or gives nothing, and the
 * validator, the memo and the fields all go through DisplayToTag, so they agree on what fits.
 */
#include "ui/TagText.h"

#include "io/IoError.h"
#include "order/NameOrder.h"
#include "vqf/CodePage.h"
#include "vqf/LineBreaks.h"

namespace belvane::ui {
namespace {

QString FromCodePage(const std::string& bytes) { return QString::fromStdString(DecodeCodePage(bytes)); }

}  // namespace

QString ReadableText(const std::string& bytes) { return QString::fromStdString(ReadableName(bytes)); }

QString TagToDisplay(const std::string& bytes) { return FromCodePage(CutAtZero(bytes)); }

QString CommentToDisplay(const std::string& bytes) {
  return FromCodePage(WithLineBreaks(CutAtZero(bytes), "\n"));
}

std::optional<std::string> DisplayToTag(const QString& text) { return EncodeCodePage(text.toStdString()); }

std::optional<std::string> MemoToComment(const QString& rawText) {
  QString text = rawText;
  // Done before encoding, so that WithLineBreaks meets plain LF bytes: "a", U+2029, "b" ends as
  // "a", CR, LF, "b".
  text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
  const auto bytes = DisplayToTag(text);
  if (!bytes) return std::nullopt;
  return WithLineBreaks(*bytes, "\r\n");
}

bool FitsCodePage(const QString& text) { return DisplayToTag(text).has_value(); }

std::string FieldToTag(const QString& text, const char* noun) {
  const auto bytes = DisplayToTag(text);
  if (!bytes) throw Error(std::string("The ") + noun + " holds a character the code page cannot store");
  return *bytes;
}

QValidator::State CodePageValidator::validate(QString& input, int&) const {
  // Never Intermediate, so a line edit rejects the change at once and keeps its earlier text.
  return FitsCodePage(input) ? Acceptable : Invalid;
}

}  // namespace belvane::ui
