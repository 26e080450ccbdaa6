// The game's copy of glibc's rand(): the particles' colours must come out the
// same on every C library, and the same as the desktop game's always did.
#include "rng.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>

namespace {

TEST(CRand, StartsAsGlibcRandDoesAfterSeedOne) {
  // glibc's first numbers after srand(1), the unseeded start.
  CRand::seed(1);
  EXPECT_EQ(CRand::next(), 1804289383);
  EXPECT_EQ(CRand::next(), 846930886);
  EXPECT_EQ(CRand::next(), 1681692777);
}

TEST(CRand, FollowsTheCLibrarysSequenceForAnySeed) {
  // The desktop builds against glibc: its rand() is the reference.
  const uint32_t seeds[] = {0u, 1u, 2u, 4242u, 127773u, 2147483647u, 2147483648u, 4294967295u};
  for (const uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    std::srand(seed);
    CRand::seed(seed);
    for (int i = 0; i < 2000; ++i) {
      const int expected = std::rand();
      ASSERT_EQ(CRand::next(), expected) << "number " << i;
    }
  }
}

TEST(CRand, StaysWithinRandMax) {
  CRand::seed(7);
  for (int i = 0; i < 10000; ++i) {
    const int32_t n = CRand::next();
    ASSERT_GE(n, 0);
    ASSERT_LE(n, CRand::kMax);
  }
  EXPECT_EQ(CRand::kMax, RAND_MAX);
}

TEST(Mt19937, GivesTheStandardEnginesNumbersForAnySeed) {
  // The game's generator must draw what std::mt19937 draws: recorded replays
  // and the golden trace were made with it. Three refills each, and a reseed
  // in the middle of a refill's words.
  const uint32_t seeds[] = {0u, 1u, 5489u, 12345u, 2026u, 2147483648u, 4294967295u};
  for (const uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    std::mt19937 reference(seed);
    Mt19937 ours(seed);
    for (int i = 0; i < 3 * 624 + 5; ++i) ASSERT_EQ(ours(), reference()) << "number " << i;
    reference.seed(seed + 1u);
    ours.seed(seed + 1u);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(ours(), reference()) << "after reseeding, number " << i;
  }
}

TEST(Rng, SeedingStartsTheSequenceOver) {
  Rng::seed(77u);
  const uint32_t first = Rng::next();
  const uint32_t second = Rng::next();
  Rng::seed(77u);
  EXPECT_EQ(Rng::next(), first);
  EXPECT_EQ(Rng::next(), second);
  std::mt19937 reference(77u);
  EXPECT_EQ(first, reference());
}

}  // namespace
