/*
 * Turns grade codes and counts into the Russian texts that the results window and its printed
 * reports show. Every switch here handles codes 1 ... 5; any other code gives an empty optional
 * (leave the pane) or an empty string. Pane texts are lines joined by "\r\n", with blank lines
 * between a grade text and each added note. PaneLine can then give one line to each grid row, and
 * the report code can split a pane into paragraphs. AgeOn and TrendSummaryGrade rely on WholeYears
 * and RoundValue from the shared routines.
 */
#include "results/ResultTexts.h"

#include "engine/SharedRoutines.h"

#include <QStringList>

namespace ResultTexts {
const QString PatientInfoFormat = QStringLiteral("%1. Возраст: %2");
const QString TopInfo = QStringLiteral(
    "На выбранном промежутке времени интеллектуальная система SARVO предлагает следующие комментарии к "
    "оценкам ваших состояний:");
const QString CommentCaption = QStringLiteral("Комментарий к измерению");
const QString RisksCaption = QStringLiteral("Риски развития заболеваний с учётом тенденций");
const QString OrgansCaption = QStringLiteral("Органы и системы");
const QString PsychoCaption = QStringLiteral("Психоэмоциональные состояния");
const QString FunctionalCaption = QStringLiteral("Функциональное состояние");
const QString EnergyCaption =
    QStringLiteral("Энергетический ресурс, нагрузки и риски заболеваний (ситуационные)");
}  // namespace ResultTexts

namespace {
// Placed before a note that itself starts with "\r\n", kBreak leaves an empty line between the
// parts, and the printed report starts a new paragraph there.
const QString kBreak = QStringLiteral("\r\n");
}  // namespace

int AgeOn(const QDate &birthDay, const QDate &day) {
  // An invalid birth date or day gives age 0, which also keeps the cycle note of EnergyPaneText
  // out, since that note needs ages 12 ... 60.
  if (!birthDay.isValid() || !day.isValid()) return 0;
  return WholeYears(birthDay.daysTo(day));
}

QString PatientInfoText(const QString &name, int age) {
  return ResultTexts::PatientInfoFormat.arg(name).arg(age);
}

std::optional<QString> FunctionalPaneText(int a) {
  // Blank lines separate the grade word from the tension words, so PrintedParagraphs makes two
  // paragraphs of them. For code 2, the single break inside the tension words joins its two lines
  // with a space.
  switch (a) {
    case 5: return QStringLiteral("\r\n\r\nОтличное\r\n\r\nНет напряжения");
    case 4: return QStringLiteral("\r\n\r\nХорошее\r\n\r\nСлабое напряжение");
    case 3: return QStringLiteral("\r\n\r\nУдовлетворительное\r\n\r\nСреднее напряжение");
    case 2:
      return QStringLiteral(
          "\r\n\r\nНеудовлетворительная\r\n\r\nСильное напряжение\r\nили угнетенное состояние");
    case 1: return QStringLiteral("\r\n\r\nПредельное\r\n\r\nПеренапряжение");
    default: return std::nullopt;
  }
}

std::optional<QString> EnergyPaneText(const QString &coeff2Text, const QString &organName, int age) {
  // An empty text, a single blank or any text containing "-" returns the age text at once, with no
  // code text and none of the notes below.
  if (coeff2Text.isEmpty() || coeff2Text == QLatin1String(" ") || coeff2Text.contains(QLatin1Char('-')))
    return QStringLiteral("\r\n\r\nРасчёт не проводится в связи\r\nс возрастными особенностями.");
  // Only the first character is read as the code, so "4" and "45" both give 4. A first character
  // that is not a digit gives -1, which no case below matches.
  const int b = coeff2Text[0].isDigit() ? coeff2Text[0].digitValue() : -1;
  QString text;
  switch (b) {
    case 5:
      text = QStringLiteral(
          "\r\n\r\nЭнергетический ресурс органа высокий,\r\nнагрузки оптимальные.\r\nРиск развития "
          "заболевания минимальный.");
      break;
    case 4:
      text = QStringLiteral(
          "\r\n\r\nЭнергетический ресурс органа хороший,\r\nнагрузки незначительные,\r\nриск развития "
          "заболевания низкий\r\nили компенсированный процесс.");
      break;
    case 3:
      text = QStringLiteral(
          "\r\n\r\nПонижение энергетического ресурса органа,\r\nчто является следствием нагрузок на "
          "него.\r\nРиск проявления заболевания средний.");
      break;
    case 2:
      text = QStringLiteral(
          "\r\n\r\nНаблюдается потеря энергетического\r\nресурса органа, что может являться\r\nследствием "
          "сильной нагрузки на него.\r\nРиск заболевания при длительном нахождении\r\nв данном состоянии "
          "повышается.");
      break;
    case 1:
      text = QStringLiteral(
          "\r\n\r\nНаблюдается большая потеря\r\nэнергетического ресурса органа,\r\nчто может являться "
          "следствием чрезмерной нагрузки.\r\nРиск заболевания при продолжении\r\nнахождения в данном "
          "состоянии высокий.");
      break;
    default: break;
  }
  // The low-grade note follows codes 1 ... 3. For example, coeff2 "2" for an organ of none of the
  // named kinds gives the code-2 text, then kBreak and the note: two paragraphs once the report
  // splits on blank lines.
  if (b >= 1 && b <= 3)
    text += kBreak + QStringLiteral(
                         "\r\nПовторение низкой оценки в нескольких измерениях\r\nувеличивает риск развития "
                         "заболевания\r\n(смотрите раздел \"Тенденции\").");
  // Organ names are compared exactly as given, so a name that differs in spacing or case matches
  // none of the notes below.
  const bool uterus = organName == QStringLiteral("Матка") || organName == QStringLiteral("Маточные трубы");
  // The cycle note needs all three conditions: a uterus or tube row, an age from 12 to 60
  // inclusive, and b <= 3. Code 3 at age 30 for the uterus gives the code text, the low-grade
  // note, the cycle note and then the ectomy note, in that order.
  if (uterus && age >= 12 && age <= 60 && b <= 3)
    text += kBreak + QStringLiteral("\r\n(учесть влияние месячного цикла)");
  // The ectomy note is added for the four named organs whatever the code and age, and it is always
  // the last part.
  if (uterus || organName == QStringLiteral("Щитовидная железа") || organName == QStringLiteral("Почки"))
    text += kBreak +
            QStringLiteral(
                "\r\nЕсли осуществлена эктомия, то\r\nданные оценки характеризуют адаптацию\r\nорганизма "
                "к отсутствию органа.");
  return text;
}

std::optional<QString> PsychoStateText(int code) {
  switch (code) {
    case 5: return QStringLiteral("\r\nДанное состояние отсутствует.");
    case 4: return QStringLiteral("\r\nДанное состояние имеет слабую степень выраженности.");
    case 3: return QStringLiteral("\r\nДанное состояние имеет среднюю степень выраженности.");
    case 2: return QStringLiteral("\r\nДанное состояние имеет повышенную степень выраженности.");
    case 1: return QStringLiteral("\r\nДанное состояние имеет значительную степень выраженности.");
    default: return std::nullopt;
  }
}

int TrendSummaryGrade(const QStringList &countTexts) {
  int weighted = 0;
  int total = 0;
  // Position k of the list stands for grade k + 1: the first text counts grade-1 results and the
  // fifth counts grade-5 results. Texts past the fifth are ignored.
  for (int k = 0; k < countTexts.size() && k < 5; ++k) {
    const QString &t = countTexts[k];
    // A count is read from its leading digit only. An empty text, or one that starts with a
    // non-digit, counts 0.
    const int value = !t.isEmpty() && t[0].isDigit() ? t[0].digitValue() : 0;
    weighted += (k + 1) * value;
    total += value;
  }
  // When all counts are 0, or the list is empty, the function returns 0 before dividing. The trend
  // text functions map grade 0 to an empty text.
  if (total == 0) return 0;
  // Counts "2", "0", "1", "0", "3" give weighted 1·2 + 3·1 + 5·3 = 20 and total 6. The mean 20 / 6
  // ≈ 3.33 is what RoundValue receives.
  return int(RoundValue(double(weighted) / double(total)));
}

QString OrganTrendText(int grade) {
  // Grades outside 1 ... 5, including the 0 that TrendSummaryGrade gives when there are no counts,
  // return an empty text.
  switch (grade) {
    case 5: return QStringLiteral("Соответствует физиологической норме.");
    case 4: return QStringLiteral("Функциональное состояние хорошее, ближе к физиологической норме.");
    case 3: return QStringLiteral("Функциональное состояние посредственное, ближе к неудовлетворительному.");
    case 2:
      return QStringLiteral(
          "Стабильная повторяемость неудовлетворительного функционального состояния может соответствовать "
          "проявлению заболевания.");
    case 1:
      return QStringLiteral(
          "Стабильность плохого функционального состояния может характеризовать наличие признака болезни.");
    default: return QString();
  }
}

QString NosolTrendText(int grade) {
  // Each of these texts is one paragraph with no line breaks inside. Any grade outside 1 ... 5
  // gives an empty text.
  switch (grade) {
    case 5:
      return QStringLiteral(
          "Энергетический ресурс высокий, нагрузки оптимальные. Риск развития заболевания минимальный.");
    case 4:
      return QStringLiteral(
          "Энергетический ресурс хороший, нагрузки незначительные, риск развития заболевания низкий или "
          "компенсированный процесс. Необходимы общие оздоровительные мероприятия. Устранение факторов "
          "риска. Соблюдение здорового образа жизни.");
    case 3:
      return QStringLiteral(
          "Понижение энергетических ресурсов, что является следствием нагрузок. Риск проявления "
          "заболевания средний. Необходимо начать мероприятия по оздоровлению, восстановлению и "
          "профилактике. В отдельных случаях необходимо обратиться к врачу.");
    case 2:
      return QStringLiteral(
          "Низкий уровень энергетических ресурсов, что может являться следствием чрезмерной нагрузки. "
          "Риск заболевания высокий. Необходимо обратиться к врачу.");
    case 1:
      return QStringLiteral(
          "Наблюдается большая потеря энергетического ресурса, что может являться следствием чрезмерной  "
          "нагрузки или высоким риском заболевания. Необходимо обратиться к врачу.");
    default: return QString();
  }
}

QString PsychoTrendText(int grade) {
  // Grades 5 and 4 share one text, and so do grades 2 and 1. Each text starts with a line break,
  // unlike the organ and risk trend texts.
  switch (grade) {
    case 5:
    case 4:
      return QStringLiteral(
          "\r\nСостояние уравновешенное, рекомендуем поддерживать его здоровым образом жизни.");
    case 3:
      return QStringLiteral(
          "\r\nПограничное состояние, наблюдается риск к проявлению эмоциональной дестабилизации. "
          "Рекомендуется отдых.");
    case 2:
    case 1:
      return QStringLiteral(
          "\r\nДанное состояние имеет частое повторение, рекомендуется восстановление для снятия "
          "напряжений и эмоциональной стабилизации.");
    default: return QString();
  }
}

QString SingleLevelText(int colourCode) {
  switch (colourCode) {
    case 5:
      return QStringLiteral(
          "Высокий уровень здоровья. Высокий энергетический ресурс, обеспечивающий работу механизмов "
          "саморегуляции организма.");
    case 4:
      return QStringLiteral(
          "Средний, ближе к высокому, уровень здоровья. Пограничная оценка, ближе к высокому энергетическому "
          "ресурсу, обеспечивающему работу механизмов саморегуляции организма.");
    case 3:
      return QStringLiteral(
          "Средний уровень здоровья. Средний энергетический ресурс, обеспечивающий работу механизмов "
          "саморегуляции организма.");
    case 2:
      return QStringLiteral(
          "Средний, ближе к низкому, уровень здоровья. Пограничная оценка, ближе к низкому энергетическому "
          "ресурсу, обеспечивающему работу механизмов саморегуляции организма.");
    case 1:
      return QStringLiteral(
          "Истощение энергетических ресурсов, обеспечивающих работу механизмов саморегуляции организма. "
          "Может наблюдаться срыв адаптации к факторам воздействия окружающей среды.");
    default: return QString();
  }
}

QString TrendLevelText(int colourCode) {
  // These trend texts keep "\r\n" breaks between groups of sentences, whereas the texts of
  // SingleLevelText contain none.
  switch (colourCode) {
    case 5:
      return QStringLiteral(
          "Отличный уровень здоровья. Соответствует физиологической норме.\r\nБольшой запас функциональных "
          "резервов.\r\nНапряжение регуляторных систем организма минимальное, повышается только при рабочих "
          "нагрузках. Гармоничное единство организма и среды.");
    case 4:
      return QStringLiteral(
          "Хороший уровень здоровья. Соответствует физиологической норме.\r\nЗапас функциональных резервов "
          "организма достаточный.\r\nНапряжение регуляторных систем организма высокое не только при рабочих "
          "нагрузках, но и несколько повышено в условиях покоя. Баланс между адаптационными возможностями и "
          "негативными воздействиями окружающей среды может нарушаться.");
    case 3:
      return QStringLiteral(
          "Уровень здоровья посредственный, ближе к неудовлетворительному.\r\nДефицит функциональных "
          "резервов.\r\nВысокое напряжение регуляторных систем организма даже в условиях покоя. "
          "Адаптационные возможности снижены. Рабочие нагрузки требуют длительного восстановления. Очень "
          "высокая чувствительность к воздействию внутренних и внешних негативных факторов. Равновесие между "
          "организмом и средой неустойчивое.");
    case 2:
      return QStringLiteral(
          "Хронический дефицит функциональных резервов.\r\nПеренапряжение регуляторных систем организма и  "
          "резервы быстро истощаются. Адаптационные возможности снижены. Равновесие со средой достигается "
          "максимальной ценой и крайне неустойчиво. Могут проявляться признаки физической и психической "
          "утомляемости.");
    case 1:
      return QStringLiteral(
          "Истощение функциональных резервов.\r\nНаблюдается большая потеря энергетического ресурса, что "
          "может являться следствием чрезмерной  нагрузки. Проявляются признаки хронической физической и "
          "психической утомляемости.");
    default: return QString();
  }
}

QString PaneLine(const QString &paneText, int gridRow) {
  // A negative row gives an empty text without splitting the pane.
  if (gridRow < 0) return QString();
  // FunctionalPaneText(4) splits into five pieces: empty, empty, the grade word, empty, the
  // tension words. So rows 0, 1 and 3 get empty text, row 2 gets the grade word, row 4 gets the
  // tension words, and rows 5 and up get empty text.
  const QStringList lines = paneText.split(kBreak);
  return gridRow < lines.size() ? lines[gridRow] : QString();
}
