// The organ-state window: its fields, title, text and look, ShowMatrix and closing with Ctrl+Q.
#include "common/ScriptedDialogService.h"
#include "engine/Grades.h"
#include "engine/OrganStateText.h"
#include "tests/ui/ModalHelper.h"
#include "ui/Matrix.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// A dialog with no scripted answer is reported as a test failure through onUnexpected, so the
// final check that no records exist shows that the window raised no dialog of its own.
struct TScripted : TScriptedDialogService {
  TScripted() {
    onUnexpected = [](const QString &what) { ADD_FAILURE() << "unexpected dialog: " << what.toStdString(); };
  }
};

// GetText separates its paragraphs with \r\n, while QTextEdit::toPlainText joins blocks with \n,
// so the expected text is normalised before it is compared; the parameters follow GetText's order,
// with Clr2 before Clr1, not the window's field order.
QString ShownText(int MainColor, int AdditionalColor, int Clr2, int Clr1, int SemaphoreColor) {
  return QString::fromStdString(GetText(MainColor, AdditionalColor, Clr2, Clr1, SemaphoreColor))
      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

TEST(Matrix, ShowsTheOrganTextCentredUnderTheOrganName) {
  TfMatrix window;
  // Before it is shown the window carries its own title; Nosology replaces it only once the window
  // is shown.
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Матрица"));
  window.MainColor = -1;
  window.AdditionalColor = -1;
  window.SemaphoreColor = 5;
  // The expected text below is built with 3 for both Clr2 and Clr1, so the test holds only if
  // these two grade calls give 3 for the coefficients 3 and 2.
  window.Clr1 = GetColor1ByMirelCoeff(3);
  window.Clr2 = GetColor2ByMirelCoeff(2);
  window.Nosology = QStringLiteral("Печень");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  EXPECT_EQ(window.windowTitle(), QStringLiteral("Печень"));
  EXPECT_EQ(window.mText->toPlainText(), ShownText(-1, -1, 3, 3, 5));
  EXPECT_TRUE(window.mText->toPlainText().startsWith(
      QStringLiteral("В настоящий момент времени, тестируемый орган находится в функциональном состоянии "
                     "Функциональное напряжение и имеет повышенный риск заболевания.")));
  EXPECT_EQ(window.mText->document()->blockCount(), 3);  // tension, raised risk: three paragraphs
  EXPECT_TRUE(window.mText->isReadOnly());
  EXPECT_EQ(window.mText->font().family(), QStringLiteral("Verdana"));
  EXPECT_EQ(window.mText->font().pointSize(), 13);
  // Every paragraph must be centred; a block that is not centred is named in the failure by its
  // text.
  for (QTextBlock b = window.mText->document()->begin(); b.isValid(); b = b.next())
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter)
        << b.text().toStdString();
  EXPECT_EQ(window.mText->geometry(), window.rect());  // the text fills the window
  EXPECT_EQ(window.actClose->text(), QStringLiteral("Закрыть"));
  EXPECT_EQ(window.actClose->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

// Fields left unset keep their defaults: the expected text uses -1 for MainColor and
// AdditionalColor and 0 for Clr2, and an empty Nosology leaves the title unchanged.
TEST(Matrix, WithoutANameKeepsItsOwnTitle) {
  TfMatrix window;
  window.SemaphoreColor = 1;
  window.Clr1 = 1;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Матрица"));
  EXPECT_EQ(window.mText->toPlainText(), ShownText(-1, -1, 0, 1, 1));
}

TEST(Matrix, ShowMatrixStoresItsArgumentsAndCtrlQCloses) {
  TScripted dialogs;
  struct TCase {
    int MainColor, SemaphoreColor, AdditionalColor, Clr2, Clr1;
    QString Nosology;
  };
  const TCase cases[] = {
      // As the results window calls it: the grades of the state code 2 and the risk code 1, level 6.
      {-1, 6, -1, GetColor2ByMirelCoeff(1), GetColor1ByMirelCoeff(2), QStringLiteral("Почки")},
      // Coefficients instead of grades: weak activation (exactly 0) with a risk of 80.
      {0, 7, 80, 0, 0, QStringLiteral("Щитовидная железа")},
  };
  for (const auto &c : cases) {
    bool closed = false;
    // WithDialog is given the call that opens the window and the checks to run on that window
    // while it is up.
    WithDialog<TfMatrix>(
        [&] {
          // ShowMatrix takes SemaphoreColor second and AdditionalColor third, which is not
          // ShownText's order; the field checks below catch a swapped pair.
          ShowMatrix(c.MainColor, c.SemaphoreColor, c.AdditionalColor, c.Clr2, c.Clr1, c.Nosology, nullptr);
        },
        [&](TfMatrix &window) {
          EXPECT_EQ(window.MainColor, c.MainColor);
          EXPECT_EQ(window.SemaphoreColor, c.SemaphoreColor);
          EXPECT_EQ(window.AdditionalColor, c.AdditionalColor);
          EXPECT_EQ(window.Clr2, c.Clr2);
          EXPECT_EQ(window.Clr1, c.Clr1);
          EXPECT_EQ(window.windowTitle(), c.Nosology);
          EXPECT_EQ(window.mText->toPlainText(),
                    ShownText(c.MainColor, c.AdditionalColor, c.Clr2, c.Clr1, c.SemaphoreColor));
          // Ctrl+Q is sent as a key event to the text, and the window's shortcut only sees it once
          // the window is active, so activation is awaited first.
          window.activateWindow();
          EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
          QTest::keyClick(window.mText, Qt::Key_Q, Qt::ControlModifier);
          closed = !window.isVisible();
          // If the shortcut did not close the window, reject closes it so that the modal call
          // returns and the next case runs instead of the test hanging.
          if (!closed) window.reject();
        });
    EXPECT_TRUE(closed) << "Ctrl+Q did not close the window";
  }
  // The first case is hyperfunction (a code 2 is not weak activation), the second weak activation.
  EXPECT_EQ(dialogs.records().size(), 0);
}
