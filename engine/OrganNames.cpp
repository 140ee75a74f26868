/*
 * Defines the organ name table and classifies each index by the sex it can apply to;
 * OrganAppliesToSex asks OrganKind, so both share one range check that throws std::out_of_range.
 */
#include "engine/OrganNames.h"

#include <stdexcept>

#include "engine/AnalysisTypes.h"

const std::array<std::string, kOrganCount> OrganNames = {
    "Иммунная система",
    "Сердечно-сосудистая система",
    "Позвоночник: шейный отдел",
    "Позвоночник: грудной отдел",
    "Позвоночник: пояснично-крестцовый отдел",
    "Бронхи",
    "Лёгкие",
    "Печень",
    "Желудок",
    "Толстый кишечник",
    "Поджелудочная железа",
    "Щитовидная железа",
    "Надпочечники",
    "Почки",
    "Мочевой пузырь",
    "Простата",
    "Матка",
    "Маточные трубы",
    "Напряжение компенсаторных сил организма (стрессовое состояние) - ситуативное",
    "Признак Усталости / Внутреннего эмоционального напряжения",
    "Признаки Неврозов, раздражительности",
};

TOrganKind OrganKind(int index) {
  if (index < 0 || index >= kOrganCount) throw std::out_of_range("OrganKind: index outside 0 ... 20");
  // 15 is male-only, 16 and 17 female-only, 18 upward psycho-emotional, everything else common.
  if (index == 15) return TOrganKind::MaleOnly;
  if (index == 16 || index == 17) return TOrganKind::FemaleOnly;
  if (index >= kFirstPsychoIndex) return TOrganKind::PsychoEmotional;
  return TOrganKind::Common;
}

bool OrganAppliesToSex(int index, int sex) {
  switch (OrganKind(index)) {
    // A sex code that is neither kSexMale nor kSexFemale is let through for every organ.
    case TOrganKind::MaleOnly: return sex != kSexFemale;
    case TOrganKind::FemaleOnly: return sex != kSexMale;
    default: return true;
  }
}
