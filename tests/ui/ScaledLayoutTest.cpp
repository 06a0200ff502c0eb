// The layout scaled to the screen's resolution (run at 96, 120 and 144 ppi): captions grown to
// their text stay clear of their neighbours and inside the bevel, and the folder list's
// pictures fit its rows.
#include <QStyle>

#include <cstdlib>

#include "tests/ui/WindowFixture.h"

namespace belvane::ui::testing {
namespace {

class ScaledLayoutTest : public WindowTest {
 protected:
  void SetUp() override {
    OpenWindow();
    // 144 ppi rounds to a device pixel ratio of 2 at 72 logical dpi.
    ASSERT_EQ(form->logicalDpiY() * form->devicePixelRatio(), std::atoi(qgetenv("QT_FONT_DPI").constData()));
  }

  std::vector<QWidget*> Captions() const {
    std::vector<QWidget*> captions;
    for (auto* label : form->findChildren<QLabel*>())
      if (label->frameShape() == QFrame::NoFrame) captions.push_back(label);
    for (auto* box : form->findChildren<QCheckBox*>()) captions.push_back(box);
    return captions;
  }
  bool IsCaption(const QWidget* widget) const {
    const auto captions = Captions();
    return std::find(captions.begin(), captions.end(), widget) != captions.end();
  }
};

std::string NameOf(const QWidget* widget) { return widget->objectName().toStdString(); }

TEST_F(ScaledLayoutTest, CaptionsShowTheirWholeTextAndOverlapNoNeighbour) {
  const QRect bevel = form->Bevel1->geometry();
  const QRect insideBevel = form->Bevel1->contentsRect().translated(bevel.topLeft());
  for (QWidget* caption : Captions()) {
    const QRect own = caption->geometry();
    EXPECT_GE(own.width(), caption->sizeHint().width()) << NameOf(caption);
    EXPECT_TRUE(form->rect().contains(own)) << NameOf(caption);
    if (bevel.contains(own.center())) {
      EXPECT_TRUE(insideBevel.contains(own)) << NameOf(caption) << " crosses the bevel";
    }
    for (QWidget* other : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (other == caption || other == form->Bevel1) continue;
      // Two texts side by side keep a gap; touching reads as one.
      const int gap = IsCaption(other) ? 1 : 0;
      EXPECT_FALSE(own.adjusted(-gap, 0, gap, 0).intersects(other->geometry()))
          << NameOf(caption) << " reaches " << NameOf(other);
    }
  }
  EXPECT_LT(form->CheckBox_Perm->geometry().right() + 1, form->Label6->geometry().left());
}

TEST_F(ScaledLayoutTest, FolderPicturesFitTheirRows) {
  DirectoryListBox& list = *form->DirectoryListBox1;
  ASSERT_GT(list.count(), 1);
  const QSize icon = list.iconSize().isValid()
                         ? list.iconSize()
                         : QSize(1, 1) * list.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &list);
  for (int row = 0; row < list.count(); ++row) {
    const QRect rect = list.visualItemRect(list.item(row));
    EXPECT_LE(icon.height(), rect.height()) << row;
    EXPECT_GE(icon.height() * 2, rect.height()) << "the picture shrinks with its row, not away";
  }
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_FONT_DPI")) qputenv("QT_FONT_DPI", "120");
  return belvane::ui::testing::RunWindowTests(argc, argv);
}
