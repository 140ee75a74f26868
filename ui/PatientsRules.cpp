#include "ui/PatientsRules.h"

#include <algorithm>
#include <cstdlib>

namespace PatientsRules {

int AddButtonCount(int users) { return std::max(1, kMinButtons - std::max(0, users)); }

bool IsFatigued(const QDateTime &lastMeas, const QDateTime &now) {
  if (!lastMeas.isValid()) return false;
  const qint64 wholeMinutes = std::llabs(lastMeas.secsTo(now)) / 60;
  return wholeMinutes < kFatigueMinutes;
}

QString FatigueText() {
  return QStringLiteral("ВНИМАНИЕ! \r\nНеобходимо отложить тестирование на ") +
         QString::number(kFatigueMinutes) + QStringLiteral(" минут, поскольку наблюдается УСТАЛОСТЬ ") +
         QStringLiteral("тестируемой точки.") + QStringLiteral("\r\n") +
         QStringLiteral("Полученные данные будут некорректны.");
}

QString FirstTestText() {
  return QStringLiteral(
      "Для увеличения достоверности результатов будет проведено 3 теста.\r\n"
      "Это займёт у вас 3 минуты.\r\n\r\n"
      "ОБЯЗАТЕЛЬНО:\r\n"
      "  1. Протрите влажной салфеткой место на руке, куда будет установлен прибор.\r\n"
      "  2. Протрите влажной салфеткой контакты прибора.\r\n"
      "  3. Сразу после этого правильно установите прибор на руку.\r\n"
      "  4. Закройте это сообщение. Сейчас начнётся тестирование.");
}

}  // namespace PatientsRules
