#include "render/sort_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "tests/render/raster_fixture.h"

using namespace rendertest;

namespace {

// Adds a one-word primitive per key whose word is its insertion index.
void AddKeys(const std::vector<int32_t>& keys) {
  ResetSortList();
  for (size_t i = 0; i < keys.size(); ++i) {
    int16_t* p = AddPrimitive(1, keys[i]);
    ASSERT_NE(p, nullptr);
    p[0] = static_cast<int16_t>(i);
  }
}

// Far to near, with each key raised by its index: a later primitive of equal depth is
// farther. The raised keys are distinct, so any correct sort agrees with this one.
std::vector<int> ReferenceOrder(const std::vector<int32_t>& keys) {
  std::vector<int> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] + a > keys[b] + b; });
  return order;
}

TEST(SortList, SortsFarToNearWithLaterEqualKeysFirst) {
  std::mt19937 rng(7);
  std::vector<int32_t> many(kSortListSize);
  for (auto& k : many) k = static_cast<int32_t>(rng() % 40) << 14;  // many equal depths
  const std::vector<std::vector<int32_t>> cases = {
      {5}, {5, 5, 5}, {1, 2, 3, 4}, {400, 100, 300, 200, 100, 400}, {0, -16384, 16384, 0, 0}, many,
  };
  for (const auto& keys : cases) {
    AddKeys(keys);
    SortPolyList();
    const auto want = ReferenceOrder(keys);
    ASSERT_EQ(SortListCount, static_cast<int>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
      ASSERT_EQ(PrimitiveBuffer[SortList[i].offset], want[i]) << "place " << i;
    }
  }
}

// Keys that are still equal after the index is added keep the order the partition loop
// leaves them in; these orders were worked through by hand from the loop's steps.
TEST(SortList, KeysEqualAfterTheIndexFollowThePartitionLoop) {
  struct Case {
    std::vector<int32_t> keys;
    std::vector<int> order;
  };
  const Case cases[] = {
      {{5, 4}, {1, 0}},
      {{3, 2, 1}, {2, 1, 0}},
      {{10, 9, 9, 7}, {2, 3, 0, 1}},
  };
  for (const Case& c : cases) {
    AddKeys(c.keys);
    SortPolyList();
    std::vector<int> order;
    for (int i = 0; i < SortListCount; ++i) order.push_back(PrimitiveBuffer[SortList[i].offset]);
    EXPECT_EQ(order, c.order);
  }
}

TEST(SortList, TheEarlierOfTwoEqualDepthsIsDrawnOnTop) {
  Target t(16, 16);
  ResetSortList();
  for (const int colour : {0x11, 0x22}) {
    const auto words = PointWords(colour, {{0, 0}, {16, 0}, {16, 16}, {0, 16}});
    int16_t* p = AddPrimitive(1 + static_cast<int>(words.size()), 1 << 20);
    p[0] = kPrimFlat;
    std::copy(words.begin(), words.end(), p + 1);
  }
  SortPolyList();
  DrawPolyList();
  EXPECT_EQ(t.At(8, 8), 0x11);
}

TEST(SortList, DropsWhatDoesNotFit) {
  ResetSortList();
  for (int i = 0; i < kSortListSize; ++i) ASSERT_NE(AddPrimitive(2, i), nullptr);
  EXPECT_EQ(AddPrimitive(2, 0), nullptr);
  EXPECT_EQ(SortListCount, kSortListSize);

  ResetSortList();
  EXPECT_EQ(AddPrimitive(kPrimitiveBufferWords - 10, 0), PrimitiveBuffer);
  EXPECT_EQ(AddPrimitive(11, 0), nullptr);
  EXPECT_EQ(AddPrimitive(10, 0), PrimitiveBuffer + kPrimitiveBufferWords - 10);
  EXPECT_EQ(AddPrimitive(1, 0), nullptr);
  EXPECT_EQ(SortListCount, 2);
}

TEST(SortList, ResetEmptiesTheFrame) {
  Target t(8, 8);
  ResetSortList();
  int16_t* p = AddPrimitive(6, 0);
  const int16_t line[] = {kPrimLine, 0, 0, 7, 0, 0x33};
  std::copy(std::begin(line), std::end(line), p);
  ResetSortList();
  EXPECT_EQ(SortListCount, 0);
  SortPolyList();
  DrawPolyList();
  EXPECT_EQ(t.At(3, 0), kBackground);
  EXPECT_EQ(AddPrimitive(1, 0), PrimitiveBuffer);
}

}  // namespace

namespace {

TEST(SortList, FloatsTruncateTowardZeroAndClampOutOfRange) {
  constexpr int32_t kLow = std::numeric_limits<int32_t>::min();
  constexpr int32_t kHigh = std::numeric_limits<int32_t>::max();
  struct Case {
    float f;
    int32_t expected;
  };
  const Case cases[] = {
      {0.0f, 0},
      {-0.0f, 0},
      {1.99f, 1},
      {-1.99f, -1},
      {-0.5f, 0},
      {123456.75f, 123456},
      {2147483520.0f, 2147483520},  // the largest float below 2^31
      {-2147483520.0f, -2147483520},
      {2147483648.0f, kHigh},
      {-2147483648.0f, kLow},
      {3.0e9f, kHigh},
      {-3.0e9f, kLow},
      {std::numeric_limits<float>::infinity(), kHigh},
      {-std::numeric_limits<float>::infinity(), kLow},
      {std::numeric_limits<float>::quiet_NaN(), kLow},
      {-std::numeric_limits<float>::quiet_NaN(), kLow},
  };
  for (const Case& c : cases) EXPECT_EQ(TruncateFloat(c.f), c.expected) << c.f;
}

}  // namespace
