#include "ui/Help.h"

#include "common/DialogService.h"
#include "report/ReportTemplates.h"
#include "report/TavReport.h"
#include "store/TavLogs.h"
#include "ui/ReportPreview.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

const QString HelpText = QStringLiteral(
    "Уважаемый Пользователь!\r\n"
    "    Перед Вами несколько оценок Вашего функционального и психоэмоционального состояния:\r\n"
    "    Рекомендуем анализировать его последовательно - от общего к частному:\r\n"
    "    1. Общий уровень здоровья - в виде «Светофора». К каждому цвету светофора есть свой комментарий. "
    "Прочтите его.\r\n"
    "    2. Результаты тестирований состояний органов представлены в виде таблицы  с двумя цветовыми шкалами "
    "оценок и текстовыми комментариями к ним.\r\n"
    "        2.1. Левая цветовая шкала показывает Функциональное состояние органов и систем;\r\n"
    "        2.2. Правая цветовая шкала с оценками - Энергетический ресурс, нагрузки и риски заболеваний "
    "органа или системы;\r\n"
    "    3. Психоэмоциональные характеристики (нижняя цветовая шкала с оценками).\r\n"
    "\r\n"
    "    Щёлкните указателем мышки на интересующем Вас органе или характеристике. В строке, напротив него, "
    "посмотрите цветовые оценки и комментарий к ним (строка подсвечивается в таблице синим фоном с надписью "
    "органа или системы).\r\n"
    "\r\n"
    "    Заключительный полный комментарий о состоянии тестируемого органа или системы Вы можете получить в "
    "окне, которое открывается двойным нажатием левой клавиши мыши на синем фоне с надписью.\r\n"
    "\r\n"
    "    В окне «Комментарий к тесту» (кнопка «Дневник») вы можете сделать запись о самочувствии на момент "
    "тестирования. Данная опция даёт возможность вести дневник изменения состояния или оценивать результат "
    "того или иного воздействия.\r\n"
    "\r\n"
    "Внимание !!!\r\n"
    "    Если тестирование осуществляется в период применения лекарственных препаратов и различных "
    "физиопроцедур, то комплекс будет показывать состояние органов и систем с учётом воздействия "
    "перечисленных факторов. Соответственно, оценки могут характеризовать состояние компенсации.\r\n"
    "\r\n"
    "    Стабильность повторений результатов, то есть «Анализ тенденций» состояния организма, вызванных или "
    "внутренним состоянием, или внешними воздействиями, оценок рисков и общие рекомендации содержатся в "
    "разделе «Тенденции».\r\n"
    "    Для входа в этот раздел необходимо выполнить не менее двух тестов. После этого выбрать нужные для "
    "анализа тесты (поставить V в колонке «Выбор» верхней таблицы) и поставить V в «Тенденции».\r\n"
    "    Расположение таблиц с цветовыми шкалами, оценками и комментариями к ним аналогичны описанному ранее "
    "порядку.\r\n"
    "\r\n"
    "Внимание !!!\r\n"
    "    Если в течение нескольких тестов подряд низкие оценки будут повторяться (2 из 3; 3 из 4; и т.д., "
    "т.е. больше 50%), то риск наличия или предрасположенности к заболеваниям повышается. Рекомендуется "
    "обращение к врачу.\r\n"
    "\r\n"
    "    Неверно выполненный тест можно удалить из анализа результатов. Для этого надо поставить V в колонке "
    "«Выбор» верхней таблицы напротив времени этого теста. Затем нажать кнопку «Удалить» и подтвердить "
    "необходимость удаления.");

namespace {
const QString kHelpShowError = QStringLiteral("Не удалось показать окно помощи: ");
}  // namespace

TfHelp::TfHelp(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fHelp"));
  setWindowTitle(QStringLiteral("Помощь"));
  setFixedSize(865, 429);

  mHelp = new QPlainTextEdit(this);
  mHelp->setObjectName(QStringLiteral("mHelp"));
  mHelp->setReadOnly(true);
  mHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mHelp->setPlainText(QString(HelpText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  mHelp->moveCursor(QTextCursor::Start);

  actPrint = new QAction(QStringLiteral("Печать"), this);
  actPrint->setObjectName(QStringLiteral("actPrint"));
  actPrint->setToolTip(QStringLiteral("Распечатать этот текст"));
  actPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  actClose = new QAction(QStringLiteral("Закрыть"), this);
  actClose->setObjectName(QStringLiteral("actClose"));
  actClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  addAction(actPrint);
  addAction(actClose);
  connect(actPrint, &QAction::triggered, this, &TfHelp::Print);
  connect(actClose, &QAction::triggered, this, &QDialog::accept);

  bPrint = new QPushButton(actPrint->text(), this);
  bPrint->setObjectName(QStringLiteral("bPrint"));
  bPrint->setToolTip(actPrint->toolTip());
  bPrint->setAutoDefault(false);
  bClose = new QPushButton(actClose->text(), this);
  bClose->setObjectName(QStringLiteral("bClose"));
  bClose->setAutoDefault(false);
  connect(bPrint, &QPushButton::clicked, actPrint, &QAction::trigger);
  connect(bClose, &QPushButton::clicked, actClose, &QAction::trigger);

  auto *strip = new QHBoxLayout;
  strip->addStretch();
  strip->addWidget(bPrint);
  strip->addWidget(bClose);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 6);
  layout->addWidget(mHelp, 1);
  strip->setContentsMargins(6, 0, 6, 0);
  layout->addLayout(strip);
  mHelp->setFocus();
}

void TfHelp::Print() {
  TTavReport report;
  if (!LoadReportTemplate(report, ReportTemplates::Help, this)) return;
  report.SetVariable(QStringLiteral("PrintText"), HelpText);
  ShowReportPreview(report, this);
}

void ShowHelp(QWidget *parent) {
  try {
    TfHelp window(parent);
    window.exec();
  } catch (const std::exception &e) {
    AddToLog(kHelpShowError + QString::fromUtf8(e.what()), rtError);
    ShowErrorMsg(kHelpShowError + QString::fromUtf8(e.what()), parent);
  }
}
