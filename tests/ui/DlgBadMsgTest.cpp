// The information dialog of adjustable size: its look, closing, plain text, and the two long warnings of
// the results window fitting the sizes they are shown at.
#include "tests/ui/BadMeasWarnings.h"
#include "tests/ui/ModalHelper.h"
#include "ui/DlgBadMsg.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// What a text needs in a label of the given width: the widest line and the height of all lines.
struct TTextNeed {
  int widestLine = 0;
  int height = 0;
};

TTextNeed Need(const QLabel &label) {
  const QFontMetrics fm(label.font());
  TTextNeed need;
  const QStringList lines = label.text().split(QLatin1Char('\n'));
  for (const QString &line : lines) need.widestLine = std::max(need.widestLine, fm.horizontalAdvance(line));
  need.height =
      fm.boundingRect(label.contentsRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label.text())
          .height();
  return need;
}

}  // namespace

TEST(DlgBadMsg, LooksAsDesigned) {
  TfBadMsgDlg dialog;
  dialog.SetMessage(QStringLiteral("Строка 1\r\nСтрока 2"));
  dialog.SetDialogSize(500, 200);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Информация"));
  EXPECT_EQ(dialog.size(), QSize(500, 200));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());  // a dialog border: no resizing
  EXPECT_EQ(dialog.lMsg->pos(), QPoint(8, 8));
  EXPECT_EQ(dialog.lMsg->text(), QStringLiteral("Строка 1\nСтрока 2"));
  EXPECT_EQ(dialog.bOk->text(), QStringLiteral("ОК"));
  EXPECT_TRUE(dialog.bOk->isDefault());
  EXPECT_EQ(dialog.bOk->geometry().right(), 500 - 8 - 1);
  EXPECT_EQ(dialog.bOk->geometry().bottom(), 200 - 8 - 1);
  EXPECT_EQ(dialog.lMsg->geometry(), dialog.MessageArea());
  EXPECT_LT(dialog.MessageArea().bottom(), dialog.bOk->y());

  // Anchored bottom right: another size moves the button with the corner.
  dialog.SetDialogSize(640, 260);
  EXPECT_EQ(dialog.bOk->geometry().right(), 640 - 8 - 1);
  EXPECT_EQ(dialog.bOk->geometry().bottom(), 260 - 8 - 1);
  EXPECT_EQ(dialog.lMsg->geometry(), dialog.MessageArea());
}

TEST(DlgBadMsg, TextIsPlainNeverMarkup) {
  TfBadMsgDlg dialog;
  dialog.SetMessage(QStringLiteral("<b>Иванов</b> & <a href=\"x\">ссылка</a>"));
  EXPECT_EQ(dialog.lMsg->textFormat(), Qt::PlainText);
  EXPECT_EQ(dialog.lMsg->text(), QStringLiteral("<b>Иванов</b> & <a href=\"x\">ссылка</a>"));
}

TEST(DlgBadMsg, TooSmallASizeStillLeavesRoomForTheButton) {
  TfBadMsgDlg dialog;
  dialog.SetDialogSize(0, -5);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_TRUE(dialog.rect().contains(dialog.bOk->geometry()));
  EXPECT_GE(dialog.width(), dialog.bOk->width() + 16);
  EXPECT_GE(dialog.height(), dialog.bOk->height() + 16);
}

TEST(DlgBadMsg, OkAndEscapeClose) {
  for (const bool escape : {false, true}) {
    bool wasVisible = false;
    WithDialog<TfBadMsgDlg>([] { ShowBadMsgDlg(QStringLiteral("Текст"), 300, 150, nullptr); },
                            [&](TfBadMsgDlg &dialog) {
                              wasVisible = dialog.isVisible();
                              if (escape)
                                QTest::keyClick(&dialog, Qt::Key_Escape);
                              else
                                QTest::mouseClick(dialog.bOk, Qt::LeftButton);
                              EXPECT_FALSE(dialog.isVisible()) << escape;
                              if (dialog.isVisible()) dialog.reject();
                            });
    EXPECT_TRUE(wasVisible);
  }
}

// Each warning at its size: every line fits the label's width unbroken and all lines fit its height.
// Measured with the label's own font (the default font of the platform the tests run on).
TEST(DlgBadMsg, TheTwoWarningsShowCompletely) {
  for (const TBadMeasWarning *w : {&BadMeasWarning1(), &BadMeasWarning2()}) {
    WithDialog<TfBadMsgDlg>(
        [w] { ShowBadMsgDlg(w->text, w->width, w->height, nullptr); },
        [w](TfBadMsgDlg &dialog) {
          EXPECT_EQ(dialog.size(), QSize(w->width, w->height));
          EXPECT_EQ(dialog.lMsg->text(),
                    QString(w->text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
          const QRect room = dialog.lMsg->contentsRect();
          const TTextNeed need = Need(*dialog.lMsg);
          SCOPED_TRACE(QStringLiteral("%1 × %2: font %3 %4 pt, room %5 × %6, needs %7 × %8")
                           .arg(w->width)
                           .arg(w->height)
                           .arg(dialog.lMsg->font().family())
                           .arg(dialog.lMsg->font().pointSizeF())
                           .arg(room.width())
                           .arg(room.height())
                           .arg(need.widestLine)
                           .arg(need.height)
                           .toStdString());
          EXPECT_LE(need.widestLine, room.width());
          EXPECT_LE(need.height, room.height());
          EXPECT_LE(dialog.lMsg->heightForWidth(dialog.lMsg->width()), dialog.lMsg->height());
          dialog.accept();
        });
  }
}
