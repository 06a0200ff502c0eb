#include "ui/TagText.h"

#include "vqf/CodePage.h"
#include "vqf/LineBreaks.h"

namespace belvane::ui {
namespace {

QString FromCodePage(const std::string& bytes) { return QString::fromStdString(DecodeCodePage(bytes)); }

}  // namespace

QString ReadableText(const std::string& bytes) {
  const QString text = QString::fromStdString(bytes);
  if (text.toStdString() == bytes) return text;
  static const char kHex[] = "0123456789ABCDEF";
  QString readable;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      readable += QChar(byte);
    } else {
      readable += QStringLiteral("\\x");
      readable += QChar(kHex[byte >> 4]);
      readable += QChar(kHex[byte & 0xF]);
    }
  }
  return readable;
}

QString TagToDisplay(const std::string& bytes) { return FromCodePage(CutAtZero(bytes)); }

QString CommentToDisplay(const std::string& bytes) {
  return FromCodePage(WithLineBreaks(CutAtZero(bytes), "\n"));
}

std::optional<std::string> DisplayToTag(const QString& text) { return EncodeCodePage(text.toStdString()); }

std::optional<std::string> MemoToComment(const QString& rawText) {
  QString text = rawText;
  text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
  const auto bytes = DisplayToTag(text);
  if (!bytes) return std::nullopt;
  return WithLineBreaks(*bytes, "\r\n");
}

bool FitsCodePage(const QString& text) { return DisplayToTag(text).has_value(); }

QValidator::State CodePageValidator::validate(QString& input, int&) const {
  return FitsCodePage(input) ? Acceptable : Invalid;
}

}  // namespace belvane::ui
