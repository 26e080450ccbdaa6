#include "time.h"

#include "fixtures.h"

#include <cstdint>

namespace {
constexpr float kLongestFrame = 1.0f / 15.0f;
}

TEST(Time, StartsAtZeroAndSetsInstance) {
  FakeClock fake;
  ::Time time(fake.clock());
  EXPECT_EQ(::Time::instance, &time);
  EXPECT_EQ(time.getFrameTime(), 0.0f);
  EXPECT_EQ(time.getTotalTime(), 0.0f);
  EXPECT_EQ(time.lastTicks, 1000.0f);
}

TEST(Time, TickMeasuresClampsAndSumsClampedFrames) {
  struct Step {
    uint32_t elapsedMs;
    float frameTime;
  };
  const Step steps[] = {
      {16, 0.016f},
      {0, 0.0f},  // two ticks in the same millisecond
      {33, 0.033f},
      {66, 0.066f},
      {67, kLongestFrame},    // just over 1/15 s
      {3000, kLongestFrame},  // a long stall counts as one longest frame
      {1, 0.001f},
  };
  FakeClock fake;
  ::Time time(fake.clock());
  float total = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.elapsedMs);
    fake.now += s.elapsedMs;
    time.tick();
    EXPECT_FLOAT_EQ(time.getFrameTime(), s.frameTime);
    EXPECT_LE(time.getFrameTime(), kLongestFrame);
    total += s.frameTime;
    EXPECT_FLOAT_EQ(time.getTotalTime(), total);
    EXPECT_EQ(time.lastTicks, static_cast<float>(fake.now));
  }
}

TEST(Time, ThreeSecondsInAMenuCountAsOneLongestFrame) {
  FakeClock fake;
  ::Time time(fake.clock());
  fake.now += 16;
  time.tick();
  const float before = time.getTotalTime();
  fake.now += 3000;  // paused: nobody ticks
  time.tick();
  EXPECT_EQ(time.getFrameTime(), kLongestFrame);
  EXPECT_FLOAT_EQ(time.getFrameTime(), 0.0666667f);
  EXPECT_EQ(time.getTotalTime(), before + kLongestFrame);
}

TEST(Time, DestructorClearsOnlyItsOwnInstance) {
  FakeClock fake;
  auto first = std::make_unique<::Time>(fake.clock());
  auto second = std::make_unique<::Time>(fake.clock());
  first.reset();
  EXPECT_EQ(::Time::instance, second.get());
  second.reset();
  EXPECT_EQ(::Time::instance, nullptr);
}
