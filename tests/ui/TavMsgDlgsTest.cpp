#include "ui/MsgDlgRules.h"
#include "ui/TavMessageDialog.h"
#include "ui/TavMsgDlgs.h"
#include "ui/TavTimer.h"

#include "tests/ui/ModalHelper.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
const QString kOK = QString::fromUtf8("&O\u041a");

// Installs the widget service for one test.
struct WidgetService {
  TTavMsgDlgs service;
  TDialogService *previous = SetDialogService(&service);
  ~WidgetService() {
    SetDialogService(previous);
    TTavTimer::SetSecondLengthForTesting(1000);
  }
};

TMessageDlgRequest Request(TMsgDlgButtons buttons, const QStringList &captions) {
  TMessageDlgRequest r;
  r.caption = QString::fromUtf8("Вопрос");
  r.text = QString::fromUtf8("Сохранить изменения?");
  r.dlgType = mtConfirmation;
  r.buttons = buttons;
  r.captions = captions;
  return r;
}

QStringList Texts(const QList<QPushButton *> &buttons) {
  QStringList out;
  for (auto *b : buttons) out << b->text();
  return out;
}
}  // namespace

TEST(TavMsgDlgs, OneOkButtonReturnsOk) {
  WidgetService s;
  QStringList seen;
  OnModal([&](QDialog *d) {
    const auto buttons = d->findChildren<QPushButton *>();
    for (auto *b : buttons) seen << b->text();
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Ошибка!"));
    EXPECT_NE(d->findChild<QLabel *>("icon"), nullptr);
    if (!buttons.isEmpty()) buttons.first()->click();
  });
  EXPECT_EQ(TavMessageDlg(QString::fromUtf8("Ошибка!"), QString::fromUtf8("Нет связи с прибором"), mtError,
                          mbOK, DlgCaptions::OK),
            mrOk);
  EXPECT_EQ(seen, QStringList{kOK});
}

TEST(TavMsgDlgs, FocusButtonTakesEnter) {
  WidgetService s;
  QString focused;
  OnModal([&](QDialog *d) {
    QTest::qWait(40);  // the 10 ms focus timer acts
    if (auto *f = qobject_cast<QPushButton *>(d->focusWidget())) focused = f->text();
    QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return);
  });
  EXPECT_EQ(TavMessageDlg("c", "t", mtConfirmation, mbYes | mbNo, DlgCaptions::YesNo, 1), mrNo);
  EXPECT_EQ(focused, QString::fromUtf8("&Нет"));

  OnModal([](QDialog *d) { d->findChild<QPushButton *>("button0")->click(); });
  EXPECT_EQ(TavMessageDlg("c", "t", mtConfirmation, mbYes | mbNo, DlgCaptions::YesNo, 1), mrYes);
}

TEST(TavMsgDlgs, ButtonsInFixedOrderWithCallerCaptionsFirst) {
  TTavMessageDialog d(Request(mbClose | mbCancel | mbYes | mbNo | mbHelp, {"Сохранить", "Не сохранять"}));
  EXPECT_EQ(Texts(d.Buttons()), (QStringList{QString::fromUtf8("Сохранить"),
                                             QString::fromUtf8("Не сохранять"), QString::fromUtf8("&Отмена"),
                                             QString::fromUtf8("&Справка"), QString::fromUtf8("&Закрыть")}));
  // All buttons share the width; the row is left to right, 5 pixels apart.
  for (int i = 1; i < d.Buttons().size(); ++i) {
    EXPECT_EQ(d.Buttons()[i]->width(), d.Buttons()[0]->width());
    EXPECT_EQ(d.Buttons()[i]->x(), d.Buttons()[i - 1]->x() + d.Buttons()[0]->width() + 5);
  }
  // Help has no result: it does not close the dialog.
  d.show();
  d.Buttons()[3]->click();
  EXPECT_TRUE(d.isVisible());
  d.Buttons()[2]->click();
  EXPECT_EQ(d.result(), mrCancel);
}

TEST(TavMsgDlgs, WideCaptionsWidenTheDialog) {
  TTavMessageDialog d(
      Request(mbYes | mbNo | mbCancel, {"Да, удалить все измерения пользователя", "Нет", "Отмена"}));
  const int w = d.CommonButtonWidth();
  EXPECT_GT(w, d.PlatformButtonWidth());
  const int row = 3 * w + 2 * 5;
  EXPECT_EQ(d.width(), row + 54);
  EXPECT_EQ(d.Buttons()[0]->x(), 27);
}

TEST(TavMsgDlgs, EscapeAndCloseAnswerLikeCancelOrNo) {
  struct Case {
    TMsgDlgButtons buttons;
    uint8_t expected;
  } cases[] = {
      {mbYes | mbNo | mbCancel, mrCancel}, {mbYes | mbNo, mrNo}, {mbOK, mrOk}, {mbAbort | mbRetry, mrNone}};
  for (const Case &c : cases) {
    TTavMessageDialog esc(Request(c.buttons, {}));
    esc.show();
    QTest::keyClick(&esc, Qt::Key_Escape);
    if (c.expected == mrNone) {
      EXPECT_TRUE(esc.isVisible());  // nothing to answer with: Escape does nothing
    } else {
      EXPECT_FALSE(esc.isVisible());
      EXPECT_EQ(esc.result(), c.expected);
    }
    TTavMessageDialog x(Request(c.buttons, {}));
    x.show();
    x.close();
    EXPECT_FALSE(x.isVisible());
    EXPECT_EQ(x.result(), c.expected);
  }
}

TEST(TavMsgDlgs, CountdownCountsDownAndClicks) {
  TTavMessageDialog d(Request(mbOK | mbCancel, DlgCaptions::OKCancel));
  TMessageDlgRequest r = Request(mbOK | mbCancel, DlgCaptions::OKCancel);
  r.timerSec = 10;
  TTavMessageDialog c(r);
  QPushButton *ok = c.Buttons()[0];
  EXPECT_EQ(ok->text(), kOK + " (10)");
  ASSERT_NE(c.CountdownTimer(), nullptr);
  c.show();
  for (int left = 9; left >= 1; --left) {
    c.CountdownTimer()->Tick();
    EXPECT_EQ(ok->text(), kOK + QStringLiteral(" (%1)").arg(left));
    EXPECT_TRUE(c.isVisible());
  }
  c.CountdownTimer()->Tick();
  EXPECT_FALSE(c.isVisible());
  EXPECT_EQ(c.result(), mrOk);
  // The counter is measured also without a countdown (" (0)" then).
  const QFontMetrics fm(d.font());
  auto common = [&](const char *suffix) {
    return MsgDlgRules::CommonButtonWidth({fm.horizontalAdvance(QString::fromUtf8("OК") + suffix),
                                           fm.horizontalAdvance(QString::fromUtf8("Отмена") + suffix)},
                                          d.PlatformButtonWidth());
  };
  EXPECT_EQ(d.CommonButtonWidth(), common(" (0)"));
  EXPECT_EQ(c.CommonButtonWidth(), common(" (10)"));
}

TEST(TavMsgDlgs, CountdownRunsOnItsTimer) {
  WidgetService s;
  TTavTimer::SetSecondLengthForTesting(30);
  QStringList captions;
  OnModal([&](QDialog *d) {
    auto *b = d->findChild<QPushButton *>("button1");
    auto *poll = new QTimer(d);
    QObject::connect(poll, &QTimer::timeout, [&captions, b] {
      if (b && (captions.isEmpty() || captions.last() != b->text())) captions << b->text();
    });
    poll->start(3);
  });
  EXPECT_EQ(TavMessageDlg("c", "t", mtInformation, mbOK | mbCancel, DlgCaptions::OKCancel, 0, nullptr, 10, 1),
            mrCancel);
  ASSERT_GE(captions.size(), 3);
  EXPECT_EQ(captions[0], QString::fromUtf8("&Отмена (10)"));
  EXPECT_EQ(captions[1], QString::fromUtf8("&Отмена (9)"));
  EXPECT_TRUE(captions.contains(QString::fromUtf8("&Отмена (1)")));
}

TEST(TavMsgDlgs, ShortCountdownOrMissingButtonGivesNone) {
  TMessageDlgRequest r = Request(mbOK, DlgCaptions::OK);
  r.timerSec = 2;
  r.timerEvent = teEnable;
  TTavMessageDialog shortOne(r);
  EXPECT_EQ(shortOne.CountdownTimer(), nullptr);
  EXPECT_EQ(shortOne.Buttons()[0]->text(), kOK);
  EXPECT_TRUE(shortOne.Buttons()[0]->isEnabled());
  r.timerSec = 5;
  r.timerButton = 3;  // there is no fourth button
  TTavMessageDialog missing(r);
  EXPECT_EQ(missing.CountdownTimer(), nullptr);
  EXPECT_TRUE(missing.Buttons()[0]->isEnabled());  // a countdown that never runs disables nothing
}

TEST(TavMsgDlgs, EnableCountdownKeepsTheDialogOpen) {
  TMessageDlgRequest r = Request(mbYes | mbNo, DlgCaptions::YesNo);
  r.timerSec = 3;
  r.timerButton = 1;
  r.focusButton = 1;
  r.timerEvent = teEnable;
  TTavMessageDialog d(r);
  d.show();
  QApplication::setActiveWindow(&d);
  for (auto *b : d.Buttons()) EXPECT_FALSE(b->isEnabled());
  d.close();
  QTest::keyClick(&d, Qt::Key_Escape);
  d.done(mrYes);
  EXPECT_TRUE(d.isVisible());
  d.CountdownTimer()->Tick();
  d.CountdownTimer()->Tick();
  d.close();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.Buttons()[1]->text(), QString::fromUtf8("&Нет (1)"));
  d.CountdownTimer()->Tick();
  EXPECT_TRUE(d.isVisible());  // teEnable does not click
  for (auto *b : d.Buttons()) EXPECT_TRUE(b->isEnabled());
  EXPECT_EQ(d.Buttons()[1]->text(), QString::fromUtf8("&Нет"));
  EXPECT_EQ(d.focusWidget(), d.Buttons()[1]);
  QTest::keyClick(d.Buttons()[1], Qt::Key_Return);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), mrNo);
}

TEST(TavMsgDlgs, EnableCountdownThroughTheService) {
  WidgetService s;
  TTavTimer::SetSecondLengthForTesting(30);
  int refusedCloses = 0;
  OnModal([&](QDialog *d) {
    d->close();  // refused
    if (d->isVisible()) ++refusedCloses;
    // Answer with Enter once the countdown has enabled and focused the button.
    auto *wait = new QTimer(d);
    QObject::connect(wait, &QTimer::timeout, [d, wait] {
      auto *b = d->findChild<QPushButton *>("button0");
      if (b->isEnabled() && d->focusWidget() == b) {
        wait->stop();
        QTest::keyClick(b, Qt::Key_Return);
      }
    });
    wait->start(5);
  });
  EXPECT_EQ(TavMessageDlg("c", "t", mtWarning, mbOK, DlgCaptions::OK, 0, nullptr, 4, 0, 0, 0, teEnable),
            mrOk);
  EXPECT_EQ(refusedCloses, 1);
}

TEST(TavMsgDlgs, TwoLineCaptionCentredAndButtonsGrow) {
  TTavMessageDialog one(Request(mbYes | mbNo, DlgCaptions::YesNo));
  TTavMessageDialog two(Request(mbYes | mbNo, {QString::fromUtf8("Да\nсохранить всё"), "Нет"}));
  const QString caption = two.Buttons()[0]->text();
  const QStringList lines = caption.split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("  ")));
  EXPECT_EQ(lines[0].trimmed(), QString::fromUtf8("Да"));
  EXPECT_EQ(lines[1], QString::fromUtf8("сохранить всё"));
  const int lineHeight = QFontMetrics(two.font()).height();
  for (auto *b : two.Buttons()) EXPECT_EQ(b->height(), two.BaseButtonHeight() + lineHeight - 1);
  EXPECT_EQ(one.Buttons()[0]->height(), one.BaseButtonHeight());
  EXPECT_EQ(two.height() - one.height(), lineHeight - 1);
}

TEST(TavMsgDlgs, FadingLowersTheOpacity) {
  TMessageDlgRequest r = Request(mbOK, DlgCaptions::OK);
  r.timerSec = 4;
  r.fadeSec = 2;
  r.fadeAlpha = 55;
  TTavMessageDialog d(r);
  d.show();
  TTavTimer *t = d.CountdownTimer();
  t->Start();
  EXPECT_FALSE(t->Fading());
  t->Tick();  // 3 left
  EXPECT_FALSE(t->Fading());
  t->Tick();  // 2 left: fading starts
  EXPECT_TRUE(t->Fading());
  t->FadeTick();
  EXPECT_EQ(t->Opacity(), 255 - 6);  // 200 / 33.3 = 6
  // Fading over the whole countdown starts at once.
  r.fadeSec = 9;
  TTavMessageDialog whole(r);
  whole.show();
  whole.CountdownTimer()->Start();
  EXPECT_TRUE(whole.CountdownTimer()->Fading());
  d.close();
  whole.close();
}

TEST(TavMsgDlgs, CentredOnTheForm) {
  QWidget form;
  form.setGeometry(100, 100, 800, 600);
  form.show();
  TMessageDlgRequest r = Request(mbOK, DlgCaptions::OK);
  r.form = &form;
  TTavMessageDialog d(r);
  const QRect g = form.frameGeometry();
  const QPoint centre = g.topLeft() + QPoint(g.width() / 2, g.height() / 2);
  EXPECT_EQ(d.pos(), centre - QPoint(d.width() / 2, d.height() / 2));
  EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(TavMsgDlgs, FontOfTheWholeDialog) {
  TMessageDlgRequest r = Request(mbOK, DlgCaptions::OK);
  TDlgFont f;
  f.pointSize = 20;
  f.bold = true;
  f.color = "#800000";
  r.font = f;
  TTavMessageDialog big(r);
  TTavMessageDialog normal(Request(mbOK, DlgCaptions::OK));
  EXPECT_TRUE(big.font().bold());
  EXPECT_EQ(big.font().pointSize(), 20);
  EXPECT_EQ(big.font().family(), normal.font().family());  // no name: the family stays
  EXPECT_EQ(big.palette().color(QPalette::WindowText), QColor("#800000"));
  EXPECT_GT(big.height(), normal.height());
}
