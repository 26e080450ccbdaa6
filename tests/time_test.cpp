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
  EXPECT_EQ(time.lastTicks, 1000u);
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
    EXPECT_EQ(time.lastTicks, fake.now);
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

// The frame is measured exactly at any uptime. A float tick count would make
// steady 16 ms frames measure 16 or 17 ms... from 2^24 ms (4.7 hours) on, and
// a frame across the 2^32 wrap of SDL's count negative.
TEST(Time, SteadyFramesMeasureTheSameAtAnyUptimeAndAcrossTheWrap) {
  struct Case {
    const char* name;
    uint32_t start;
  };
  const Case cases[] = {
      {"at start-up", 1000u},
      {"just before 2^24 ms", (1u << 24) - 40u},
      {"4.7 hours and more", (1u << 24) + 7u},
      {"37 hours", 133'200'000u},
      {"2^31 ms", 1u << 31},
      {"across the 2^32 wrap", 0xFFFFFFFFu - 40u},
  };
  const float expected16 = static_cast<float>(16.0 / 1000.0);
  const float expected33 = static_cast<float>(33.0 / 1000.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock fake;
    fake.now = c.start;
    ::Time time(fake.clock());
    float total = 0.0f;
    for (int i = 0; i < 8; ++i) {
      const uint32_t step = i % 4 == 3 ? 33u : 16u;
      fake.now += step;  // wraps modulo 2^32 like SDL's count
      time.tick();
      EXPECT_EQ(time.getFrameTime(), step == 16u ? expected16 : expected33) << "frame " << i;
      total += time.getFrameTime();
      EXPECT_EQ(time.lastTicks, fake.now);
    }
    EXPECT_EQ(time.getTotalTime(), total);
  }
}

// Below 2^24 ms the exact count gives bit for bit what the float count gave.
TEST(Time, NormalUptimesMeasureAsBefore) {
  for (uint32_t start : {0u, 1000u, 123'457u, 3'600'000u, (1u << 24) - 1000u}) {
    SCOPED_TRACE(start);
    FakeClock fake;
    fake.now = start;
    ::Time time(fake.clock());
    float floatTicks = static_cast<float>(start);
    for (uint32_t step : {16u, 17u, 1u, 0u, 33u, 50u, 66u}) {
      fake.now += step;
      time.tick();
      float before = static_cast<float>((static_cast<double>(fake.now) - floatTicks) / 1000.0);
      if (before > kLongestFrame) before = kLongestFrame;
      floatTicks = static_cast<float>(fake.now);
      EXPECT_EQ(time.getFrameTime(), before) << "step " << step;
    }
  }
}
