// A clip's frames made ahead on a worker are the generator's frames, whatever order the player asks in:
// one after another or a skip past the worker. Every frame is made once at most, the
// worker stays within its few frames of the player, and dropping the clip stops it.
#include "scenes/FramesAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kFrames = 60;

struct Counts {
  std::vector<std::atomic<int>> made = std::vector<std::atomic<int>>(kFrames);
  std::atomic<int> highest{-1};
};

rg::ClipGenerator Numbered(const std::shared_ptr<Counts>& counts) {
  return [counts](int index, engine::VideoFrame& out) {
    ++counts->made[static_cast<std::size_t>(index)];
    int seen = counts->highest.load();
    while (index > seen && !counts->highest.compare_exchange_weak(seen, index)) {
    }
    out.width = 2;
    out.height = 1;
    out.rgba.assign(8, static_cast<std::uint8_t>(index));
  };
}

TEST(FramesAheadTest, EveryFrameAskedForIsTheGeneratorsMadeOnce) {
  auto counts = std::make_shared<Counts>();
  const rg::ClipGenerator ahead = rg::MadeAhead(kFrames, Numbered(counts), 3);
  // In order, then a skip past the worker.
  std::vector<int> asked;
  for (int i = 0; i < 20; ++i) asked.push_back(i);
  for (int i = 45; i < kFrames; ++i) asked.push_back(i);
  for (const int index : asked) {
    engine::VideoFrame frame;
    ahead(index, frame);
    ASSERT_EQ(frame.width, 2);
    ASSERT_EQ(frame.rgba.size(), 8u);
    EXPECT_EQ(frame.rgba[0], index) << "frame " << index;
    EXPECT_LE(counts->highest.load(), index + 3) << "the worker ran too far ahead of frame " << index;
  }
  for (int i = 0; i < kFrames; ++i) EXPECT_LE(counts->made[static_cast<std::size_t>(i)].load(), 1) << i;
  EXPECT_EQ(counts->made[30].load(), 0) << "frames skipped past are not made";
}

TEST(FramesAheadTest, TheWorkerMakesTheNextFramesAndStopsWithTheClip) {
  auto counts = std::make_shared<Counts>();
  {
    const rg::ClipGenerator ahead = rg::MadeAhead(kFrames, Numbered(counts), 3);
    engine::VideoFrame frame;
    ahead(0, frame);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (counts->highest.load() < 3 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(counts->highest.load(), 3) << "the worker makes the three frames after the first";
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(counts->highest.load(), 3) << "a stopped worker makes nothing more";
}

}  // namespace
