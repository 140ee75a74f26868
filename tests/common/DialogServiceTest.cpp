#include "common/ScriptedDialogService.h"

#include <gtest/gtest.h>

TEST(DialogService, ButtonsComeInFixedOrderWithRussianCaptions) {
  TScriptedDialogService dlg;
  dlg.answer(mrNo);
  const uint8_t r =
      TavMessageDlg(DlgTitles::Question, "q", mtConfirmation, mbNo | mbYes | mbCancel, DlgCaptions::YesNo, 1);
  EXPECT_EQ(r, mrNo);
  ASSERT_EQ(dlg.records().size(), 1);
  EXPECT_EQ(dlg.last().buttonCaptions,
            (QStringList{QString::fromUtf8("&Да"), QString::fromUtf8("&Нет"), QString::fromUtf8("&Отмена")}));
  EXPECT_EQ(DlgCaptions::OK.first().at(1), QChar(0x4F));   // Latin O
  EXPECT_EQ(DlgCaptions::OK.first().at(2), QChar(0x41A));  // Cyrillic К
}

TEST(DialogService, PlaceholdersAreReplacedInOrder) {
  TScriptedDialogService dlg;
  dlg.answer(mrOk);
  TavMessageDlg("c", "%0 и %1, снова %0", QVariantList{12, QString::fromUtf8("x")}, mtInformation, mbOK,
                DlgCaptions::OK);
  EXPECT_EQ(dlg.last().message.text, QString::fromUtf8("12 и x, снова 12"));
}

TEST(DialogService, InputQueryGivesCancelValueOnCancel) {
  TScriptedDialogService dlg;
  dlg.cancelInput();
  QString value = "old";
  EXPECT_FALSE(TavInputQuery("c", "p", "def", value, QChar('*'), std::nullopt, QString(QChar(1))));
  EXPECT_EQ(value, QString(QChar(1)));
  dlg.answerInput("typed");
  EXPECT_TRUE(TavInputQuery("c", "p", "def", value));
  EXPECT_EQ(value, "typed");
}

TEST(DialogService, UnexpectedDialogIsReported) {
  TScriptedDialogService dlg;
  QString seen;
  dlg.onUnexpected = [&](const QString &w) { seen = w; };
  EXPECT_EQ(TavMessageDlg("c", "t", mtError, mbOK, DlgCaptions::OK), mrNone);
  EXPECT_EQ(dlg.unexpectedCount(), 1);
  EXPECT_TRUE(seen.contains("t"));
}
