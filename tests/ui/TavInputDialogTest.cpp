#include "ui/TavInputDialog.h"
#include "ui/TavMsgDlgs.h"

#include "tests/ui/ModalHelper.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
TInputQueryRequest Request(const QString &prompt = QString::fromUtf8("Напишите новый комментарий")) {
  TInputQueryRequest r;
  r.caption = QString::fromUtf8("Новый комментарий");
  r.prompt = prompt;
  return r;
}
}  // namespace

TEST(TavInputDialog, CaseKeys) {
  TTavInputDialog d(Request(), QString::fromUtf8("ёлка Tree"));
  d.show();
  QLineEdit *e = d.Edit();
  QTest::keyClick(e, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(e->text(), QString::fromUtf8("ЁЛКА TREE"));
  QTest::keyClick(e, Qt::Key_PageDown);
  EXPECT_EQ(e->text(), QString::fromUtf8("ёлка tree"));
  QTest::keyClick(e, Qt::Key_PageUp);
  EXPECT_EQ(e->text(), QString::fromUtf8("ЁЛКА TREE"));
  QTest::keyClick(e, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(e->text(), QString::fromUtf8("ёлка tree"));
  // With other modifiers the keys keep their usual meaning.
  QTest::keyClick(e, Qt::Key_PageUp, Qt::ShiftModifier);
  QTest::keyClick(e, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(e, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(e->text(), QString::fromUtf8("ёлка tree"));
}

TEST(TavInputDialog, EditAndGeometry) {
  TInputQueryRequest r = Request();
  r.passwordChar = QChar('*');
  TTavInputDialog d(r, "secret");
  EXPECT_EQ(d.Edit()->maxLength(), 255);
  EXPECT_EQ(d.Edit()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(d.Edit()->selectedText(), "secret");
  EXPECT_EQ(d.OkButton()->text(), QString::fromUtf8("&O\u041a"));
  EXPECT_EQ(d.CancelButton()->text(), QString::fromUtf8("&Отмена"));
  EXPECT_EQ(d.minimumHeight(), d.maximumHeight());  // only the width can change
  EXPECT_EQ(d.minimumWidth(), d.width());
  EXPECT_GT(d.CancelButton()->x(), d.OkButton()->geometry().right());
  EXPECT_EQ(d.OkButton()->y(), d.Edit()->geometry().bottom() + 1 + 10);
  EXPECT_LE(d.CancelButton()->geometry().right(), d.width());

  const QString longPrompt(120, QChar(0x0416));  // 120 × "Ж"
  TTavInputDialog wide(Request(longPrompt), QString());
  EXPECT_GT(wide.width(), d.width());
  EXPECT_GE(wide.Prompt()->width(), QFontMetrics(wide.font()).horizontalAdvance(longPrompt));
  wide.resize(wide.width() + 100, wide.height());
  EXPECT_EQ(wide.Edit()->geometry().right(), wide.Prompt()->geometry().right());
}

TEST(TavInputDialog, ServiceGivesTextOrCancelValue) {
  TTavMsgDlgs service;
  TDialogService *previous = SetDialogService(&service);
  OnModal([](QDialog *d) {
    auto *e = d->findChild<QLineEdit *>("edit");
    e->setText("new@example.org");
    QTest::keyClick(e, Qt::Key_Return);
  });
  QString value;
  EXPECT_TRUE(TavInputQuery(QString::fromUtf8("Ввод адреса получателя"),
                            QString::fromUtf8("Введите адрес получателя"), "old", value));
  EXPECT_EQ(value, "new@example.org");

  OnModal([](QDialog *d) { d->findChild<QPushButton *>("cancel")->click(); });
  EXPECT_FALSE(TavInputQuery("c", "p", "def", value, QChar(), std::nullopt, QString(QChar(1))));
  EXPECT_EQ(value, QString(QChar(1)));

  OnModal([](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_FALSE(TavInputQuery("c", "p", "def", value));
  EXPECT_EQ(value, QString());
  SetDialogService(previous);
}
