// The pool of readers: results in the order given whatever order the reads end in, no more
// held than its bound, a failing read raised in its own turn, and one reader with no thread.
#include "io/ReadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace belvane {
namespace {

// Counts the results alive at once, the room the pool holds.
struct CountedResult {
  static std::atomic<int> alive;
  static std::atomic<int> most;
  CountedResult() {
    const int now = ++alive;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
  }
  ~CountedResult() { --alive; }
  CountedResult(const CountedResult&) = delete;
  CountedResult& operator=(const CountedResult&) = delete;
  int Value = -1;
};
std::atomic<int> CountedResult::alive{0};
std::atomic<int> CountedResult::most{0};

// Later items end first: item i waits longer the smaller i is within each group of eight.
void ReadOutOfTurn(const int& item, CountedResult& result) {
  std::this_thread::sleep_for(std::chrono::microseconds((7 - item % 8) * 200));
  result.Value = item * 10;
}

class ReadPoolTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    CountedResult::alive = 0;
    CountedResult::most = 0;
  }
};

TEST_P(ReadPoolTest, HandsOutInTheOrderGivenWithinItsBound) {
  const std::size_t readers = GetParam();
  std::vector<int> handed;
  std::vector<int> values;
  {
    ReadPool<int, CountedResult> pool(readers, ReadOutOfTurn, [&](const int& item, CountedResult& result) {
      handed.push_back(item);
      values.push_back(result.Value);
    });
    for (int item = 0; item < 200; ++item) {
      pool.Add(item);
      EXPECT_LE(pool.Held(), 2 * readers);
    }
    pool.HandOutAll();
    EXPECT_EQ(pool.Held(), 0U);
  }
  ASSERT_EQ(handed.size(), 200U);
  for (int item = 0; item < 200; ++item) {
    EXPECT_EQ(handed[static_cast<std::size_t>(item)], item);
    EXPECT_EQ(values[static_cast<std::size_t>(item)], item * 10);
  }
  // 2N slots, and one given back while the next is made.
  EXPECT_LE(CountedResult::most.load(), static_cast<int>(2 * readers + 1));
}

TEST_P(ReadPoolTest, RaisesAFailedReadInItsTurnAndGoesOn) {
  std::vector<int> handed;
  ReadPool<int, CountedResult> pool(
      GetParam(),
      [](const int& item, CountedResult& result) {
        if (item == 3) throw std::runtime_error("unreadable");
        result.Value = item;
      },
      [&](const int& item, CountedResult&) { handed.push_back(item); });
  std::string failure;
  for (int item = 0; item < 6; ++item) {
    try {
      pool.Add(item);
    } catch (const std::runtime_error& error) {
      failure = error.what();
      handed.push_back(-1);
    }
  }
  try {
    pool.HandOutAll();
  } catch (const std::runtime_error& error) {
    failure = error.what();
    handed.push_back(-1);
  }
  pool.HandOutAll();
  EXPECT_EQ(failure, "unreadable");
  EXPECT_EQ(handed, (std::vector<int>{0, 1, 2, -1, 4, 5}));
}

// A message said during a hand-out asks for everything to be handed out first; that must
// not hand out the items after it ahead of their turn.
TEST_P(ReadPoolTest, HandingOutAllDuringAHandOutWaitsForItsTurn) {
  std::vector<int> handed;
  ReadPool<int, CountedResult>* self = nullptr;
  ReadPool<int, CountedResult> pool(
      GetParam(), [](const int& item, CountedResult& result) { result.Value = item; },
      [&](const int& item, CountedResult&) {
        self->HandOutAll();
        handed.push_back(item);
      });
  self = &pool;
  for (int item = 0; item < 40; ++item) pool.Add(item);
  pool.HandOutAll();
  std::vector<int> expected;
  for (int item = 0; item < 40; ++item) expected.push_back(item);
  EXPECT_EQ(handed, expected);
}

INSTANTIATE_TEST_SUITE_P(Readers, ReadPoolTest, ::testing::Values(1, 2, 16));

TEST(ReadPoolAlone, OneReaderReadsOnTheAddingThreadAndHandsOutAtOnce) {
  const std::thread::id adding = std::this_thread::get_id();
  std::vector<std::thread::id> readOn;
  int handed = 0;
  ReadPool<int, CountedResult> pool(
      1, [&](const int&, CountedResult&) { readOn.push_back(std::this_thread::get_id()); },
      [&](const int&, CountedResult&) { ++handed; });
  pool.Add(1);
  EXPECT_EQ(handed, 1);
  pool.Add(2);
  EXPECT_EQ(handed, 2);
  EXPECT_EQ(readOn, (std::vector<std::thread::id>{adding, adding}));
}

}  // namespace
}  // namespace belvane
