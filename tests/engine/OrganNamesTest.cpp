// The organ list: indexes, texts and sex restrictions.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/AnalysisTypes.h"
#include "engine/OrganNames.h"

// Checks the organ table: twenty-one names at fixed indexes, 15 for males only, 16 and 17 for
// females only, and 18 to 20 of the psycho-emotional kind. OrganKind throws std::out_of_range
// outside 0 to 20.
TEST(OrganNamesTable, IndexesTextsAndSexRestrictions) {
  ASSERT_EQ(OrganNames.size(), 21u);
  EXPECT_EQ(OrganNames[0], "Иммунная система");
  EXPECT_EQ(OrganNames[6], "Лёгкие");
  EXPECT_EQ(OrganNames[15], "Простата");
  EXPECT_EQ(OrganNames[16], "Матка");
  EXPECT_EQ(OrganNames[17], "Маточные трубы");
  EXPECT_EQ(OrganNames[20], "Признаки Неврозов, раздражительности");
  for (int i = 0; i < kOrganCount; ++i) {
    const bool male = OrganAppliesToSex(i, kSexMale);
    const bool female = OrganAppliesToSex(i, kSexFemale);
    EXPECT_EQ(male, i != 16 && i != 17) << i;
    EXPECT_EQ(female, i != 15) << i;
    EXPECT_EQ(OrganKind(i) == TOrganKind::PsychoEmotional, i >= 18) << i;
  }
  EXPECT_THROW(OrganKind(21), std::out_of_range);
  EXPECT_THROW(OrganKind(-1), std::out_of_range);
}
