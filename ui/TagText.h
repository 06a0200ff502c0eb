#pragma once
// Tag bytes and file names as the window shows and takes them. Tags go through the code
// page; file names are the directory's bytes, shown readably whatever they hold.
#include <QString>
#include <QValidator>

#include <optional>
#include <string>

namespace belvane::ui {

// UTF-8 as it stands; bytes that are not UTF-8 keep ASCII and show the rest as \xHH.
QString ReadableText(const std::string& bytes);

// Up to the first zero byte, through the code page.
QString TagToDisplay(const std::string& bytes);
// As TagToDisplay, every CR LF, lone CR and lone LF becoming one line break.
QString CommentToDisplay(const std::string& bytes);

// Nothing when a character has no byte in the code page.
std::optional<std::string> DisplayToTag(const QString& text);
// Every line break of the memo's raw text (paragraph or line separator) written as CR LF.
std::optional<std::string> MemoToComment(const QString& rawText);

bool FitsCodePage(const QString& text);

// DisplayToTag of a field's `text`; raises, naming the tag by `noun`, when a character has no
// byte in the code page.
std::string FieldToTag(const QString& text, const char* noun);

// Refuses typing or pasting a character the code page cannot hold, so what the field
// shows is always what a write stores.
class CodePageValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override;
};

}  // namespace belvane::ui
