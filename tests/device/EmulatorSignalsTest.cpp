// The emulator's synthetic signals keep every artifact rule; its fault signals break the one they should.
#include "device/MeasData.h"
#include "tools/device-emulator/EmulatorSignals.h"

#include <gtest/gtest.h>

// Four seeds times eight indices gives 32 signals. Each must pass the artifact check with a mean
// below 4090, which is the bound the saturated fault signal reaches below. Each must also span at
// least 20 and stay within the 12-bit maximum of 4095.
TEST(EmulatorSignals, SyntheticSignalsPassTheArtifactCheck) {
  for (uint32_t seed : {1u, 2u, 42u, 1000u}) {
    for (uint32_t index = 0; index < 8; ++index) {
      const TSignalArray s = TEmulatorSignals::Synthetic(seed, index);
      const MeasData::TArtifactCheck c = MeasData::CheckArtifacts(s);
      EXPECT_FALSE(c.artifacts) << seed << "/" << index;
      EXPECT_LT(c.mean, 4090.0);
      EXPECT_GE(c.maximum - c.minimum, 20);  // also the console's default fluctuation threshold
      EXPECT_LE(c.maximum, 4095);
    }
  }
  // The same seed and index must give an equal array, and a different index a different one, so a
  // signal can be regenerated from its pair.
  EXPECT_TRUE(TEmulatorSignals::Synthetic(5, 3) == TEmulatorSignals::Synthetic(5, 3));
  EXPECT_FALSE(TEmulatorSignals::Synthetic(5, 3) == TEmulatorSignals::Synthetic(5, 4));
}

TEST(EmulatorSignals, FaultSignalsHaveArtifacts) {
  for (uint32_t index = 0; index < 4; ++index) {
    // Each fault breaks its own rule: the flat signal spans under 5, and the saturated one has a
    // mean of at least 4090.
    const auto flat = MeasData::CheckArtifacts(TEmulatorSignals::FlatSignal(1, index));
    EXPECT_TRUE(flat.artifacts);
    EXPECT_LT(flat.maximum - flat.minimum, 5);
    const auto saturated = MeasData::CheckArtifacts(TEmulatorSignals::SaturatedSignal(1, index));
    EXPECT_TRUE(saturated.artifacts);
    EXPECT_GE(saturated.mean, 4090.0);
  }
}
