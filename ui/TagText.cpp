#include "ui/TagText.h"

#include "tags/CodePage.h"

namespace belvane::ui {
namespace {

std::string UpToZero(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

QString FromCodePage(const std::string& bytes) {
  return QString::fromStdString(DecodeCodePage(bytes));
}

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

QString TagToDisplay(const std::string& bytes) { return FromCodePage(UpToZero(bytes)); }

QString CommentToDisplay(const std::string& bytes) {
  const std::string text = UpToZero(bytes);
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lines += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lines += text[i];
    }
  }
  return FromCodePage(lines);
}

std::optional<std::string> DisplayToTag(const QString& text) {
  return EncodeCodePage(text.toStdString());
}

std::optional<std::string> MemoToComment(const QString& rawText) {
  QString text;
  text.reserve(rawText.size() + rawText.size() / 8);
  for (qsizetype i = 0; i < rawText.size(); ++i) {
    const QChar c = rawText[i];
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n') {
      text += QStringLiteral("\r\n");
    } else if (c == u'\r') {
      text += QStringLiteral("\r\n");
      if (i + 1 < rawText.size() && rawText[i + 1] == u'\n') ++i;
    } else {
      text += c;
    }
  }
  return DisplayToTag(text);
}

bool FitsCodePage(const QString& text) { return DisplayToTag(text).has_value(); }

QValidator::State CodePageValidator::validate(QString& input, int&) const {
  return FitsCodePage(input) ? Acceptable : Invalid;
}

}  // namespace belvane::ui
