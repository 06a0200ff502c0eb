// Tag bytes through the window: shown through the code page, gathered back unchanged, and
// no character typed or pasted that a write could not store.
#include <QClipboard>

#include "tests/ui/WindowFixture.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::VqfBuilder;

// Follows tag bytes on their way from a file into the fields and back out through GatherTagEdits,
// which the tests use to read the result as bytes. One group shows a built file and expects the
// same bytes back, with the line ends of the comment made uniform. The other types or pastes into
// an empty window and expects characters without a byte in the code page to be kept out. The last
// test checks that the boxes and the selector reach the gathered edits too.
class TagTextTest : public WindowTest {
 protected:
  // The title goes into both NAME and FILE, so one text tests two fields. The ASSERT leaves only
  // this helper; the calling test carries on with the failure recorded.
  void ShowFile(const std::string& title, const std::string& comment) {
    WriteVqf("tags.vqf",
             VqfBuilder().Add("NAME", title).Add("COMT", comment).Add("FILE", title).Data("x", 1).Build());
    OpenWindow();
    ClickRow(*form->FileListBox1, 0);
    ASSERT_TRUE(boxes.empty());
  }
};

// Key by key as a keyboard with these characters would give them.
void Type(QWidget* field, const QString& text) {
  // The text travels in the event itself with no key code, so characters beyond Latin-1 arrive
  // whole. One event is sent for each UTF-16 unit, so a character made of two units would come in
  // halves.
  for (const QChar c : text)
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

std::string EveryNonZeroByte() {
  std::string bytes;
  // Counts in an int: an unsigned char would wrap to 0 after 255 and never end the loop.
  for (int byte = 1; byte < 256; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

std::string WithoutLineEnds(std::string bytes) {
  std::erase_if(bytes, [](char c) { return c == '\r' || c == '\n'; });
  return bytes;
}

TEST_F(TagTextTest, EveryByteShownIsGatheredBackUnchanged) {
  const std::string title = EveryNonZeroByte();
  // Lone line ends would come back as CR LF and spoil the comparison, so they are taken out and a
  // single CR LF is added, which must survive as it is.
  const std::string comment = WithoutLineEnds(EveryNonZeroByte()) + "\r\nnext";
  ShowFile(title, comment);
  const TagEdits edits = form->GatherTagEdits();
  EXPECT_EQ(edits.Title.Text, title);
  EXPECT_EQ(edits.FileName.Text, title);
  EXPECT_EQ(edits.Comment.Text, comment);
}

TEST_F(TagTextTest, LongTagsAreNotCut) {
  // Longer than the 32767 characters that a QLineEdit accepts by default, so a field left at that
  // limit would cut it.
  const std::string title(40000, 'T');
  ShowFile(title, std::string(40000, 'c'));
  EXPECT_EQ(form->GatherTagEdits().Title.Text, title);
  EXPECT_EQ(form->GatherTagEdits().Comment.Text.size(), 40000u);
}

TEST_F(TagTextTest, CommentLineEndsOfEveryKindAreGatheredAsCrLf) {
  // Holds LF, CR, CR LF and a final LF. The pair counts as one break, and the last one stays
  // although nothing follows it.
  ShowFile("t", "a\nb\rc\r\nd\n");
  EXPECT_EQ(form->GatherTagEdits().Comment.Text, "a\r\nb\r\nc\r\nd\r\n");
}

TEST_F(TagTextTest, WrappedLinesAreNotBrokenAndATypedLastBreakStays) {
  OpenWindow();
  form->Memo_Comment->setFocus();
  // Wide enough to wrap on screen; the wrapping must not add line ends to the gathered text.
  const QString longLine(300, u'w');
  QTest::keyClicks(form->Memo_Comment, longLine);
  QTest::keyClick(form->Memo_Comment, Qt::Key_Return);
  EXPECT_EQ(form->GatherTagEdits().Comment.Text, std::string(300, 'w') + "\r\n");
}

TEST_F(TagTextTest, TypingACharacterTheCodePageLacksIsRefused) {
  OpenWindow();
  const QString typed = QString::fromUtf8("a\u4e2d\u20acb");  // CJK has no byte; the euro sign has
  form->Edit_Title->setFocus();
  Type(form->Edit_Title, typed);
  EXPECT_EQ(form->Edit_Title->text(), QString::fromUtf8("a\u20acb"));
  form->Memo_Comment->setFocus();
  Type(form->Memo_Comment, typed);
  EXPECT_EQ(form->Memo_Comment->toPlainText(), QString::fromUtf8("a\u20acb"));
  // Split in two because b is a hex digit: "\x80b" would be read as a single escape.
  EXPECT_EQ(form->GatherTagEdits().Title.Text,
            "a\x80"
            "b");
}

TEST_F(TagTextTest, PastingACharacterTheCodePageLacksIsRefused) {
  OpenWindow();
  QClipboard* clipboard = QApplication::clipboard();
  for (QWidget* field :
       {static_cast<QWidget*>(form->Edit_Author), static_cast<QWidget*>(form->Memo_Comment)}) {
    field->setFocus();
    // One unfit character refuses the whole paste: the x does not get in either, so the field
    // holds just "ok" afterwards.
    clipboard->setText(QString::fromUtf8("x\u4e2d"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    clipboard->setText(QStringLiteral("ok"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  }
  EXPECT_EQ(form->Edit_Author->text(), "ok");
  EXPECT_EQ(form->Memo_Comment->toPlainText(), "ok");
  clipboard->setText(QStringLiteral("\r\nline\rend"));
  QTest::keyClick(form->Memo_Comment, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(form->GatherTagEdits().Comment.Text, "ok\r\nline\r\nend");
}

TEST_F(TagTextTest, GatheringTakesEveryChoiceFromTheControls) {
  OpenWindow();
  form->Edit_Title->setText("T");
  form->Edit_Author->setText("A");
  form->Edit_Copyright->setText("C");
  form->Memo_Comment->setPlainText("M");
  form->Edit_File->setText("F");
  form->CheckBox_Author->click();
  // Must come before the permission box, which is disabled until this one is ticked and would
  // ignore its click.
  form->CheckBox_File->click();
  form->CheckBox_Perm->click();
  form->ComboBox1->setCurrentIndex(4);
  const TagEdits edits = form->GatherTagEdits();
  EXPECT_TRUE(edits.Title.Change);
  EXPECT_EQ(edits.Title.Text, "T");
  EXPECT_FALSE(edits.Author.Change);
  // The text is gathered even though its change box was just unticked; only the flag tells the two
  // cases apart.
  EXPECT_EQ(edits.Author.Text, "A");
  EXPECT_TRUE(edits.Copyright.Change);
  EXPECT_EQ(edits.Comment.Text, "M");
  EXPECT_TRUE(edits.FileName.Change);
  EXPECT_TRUE(edits.FileName.Keep);
  EXPECT_EQ(edits.FileName.Text, "F");
  // Index 4 of the selector is the (c) entry.
  EXPECT_EQ(edits.HeaderPtr, kPtrCopyright);
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) { return belvane::ui::testing::RunWindowTests(argc, argv); }
