// The toolchain compatibility layer: floating-point text conversion that matches the standard's
// shortest round trip, and the shared_ptr that threads replace safely.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/compat/AtomicSharedPtr.h"
#include "engine/compat/Charconv.h"
#include "engine/compat/Coroutine.h"

namespace {

using engine::compat::FromChars;
using engine::compat::ToChars;

// The text is built from the range up to end, so no terminating zero is relied on. 64 characters
// leave room to spare, as the shortest form of a double takes at most 24. The check is an EXPECT
// because an ASSERT cannot be used in a function that returns a value.
template <class F>
std::string Ours(F value) {
  char buffer[64];
  auto [end, ec] = ToChars(buffer, buffer + sizeof buffer, value);
  EXPECT_EQ(ec, std::errc());
  return std::string(buffer, end);
}

// Where the standard library has the floating-point overloads (the desktop's does), ours must write
// exactly what it writes.
template <class F>
std::string Standard(F value) {
  char buffer[64];
  // The overload without a format picks the shorter of fixed and scientific notation, and fixed on
  // a tie: 0.001 stays 0.001, as 1e-03 is no shorter, while 1e6 becomes 1e+06.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

TEST(CompatCharconv, ToCharsWritesTheShortestRoundTripAsTheStandardDoes) {
  // Values where a conversion tends to slip: the sign of -0.0, the points where notation switches,
  // the smallest subnormal (5e-324), the smallest normal, the largest double, and
  // 9007199254740993, which is 2^53 + 1 and rounds to an even neighbour when it is stored.
  const std::vector<double> table = {0.0,
                                     -0.0,
                                     1.0,
                                     2.5,
                                     -3.75,
                                     0.1,
                                     1.0 / 3.0,
                                     1e20,
                                     1e21,
                                     1e-7,
                                     1.5e-7,
                                     123456.0,
                                     1e6,
                                     1234567.0,
                                     1e-5,
                                     0.001,
                                     100.0,
                                     1e15,
                                     1e16,
                                     1e17,
                                     5e-324,
                                     1e308,
                                     1.7976931348623157e308,
                                     2.2250738585072014e-308,
                                     9007199254740993.0,
                                     0.3,
                                     65536.0,
                                     4.35,
                                     1e100,
                                     12345678901234567890.0};
  for (double v : table) EXPECT_EQ(Ours(v), Standard(v)) << v;
  // Infinities and NaN are compared with fixed texts here, since the random loop below skips them.
  EXPECT_EQ(Ours(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(Ours(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(Ours(std::numeric_limits<double>::quiet_NaN()), "nan");

  // A fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    // Random bits rather than random numbers in a range: the exponent is then spread evenly over
    // its whole span, subnormals included.
    const std::uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    // ASSERT stops at the first mismatch instead of printing thousands, and the bits in the
    // message identify the value exactly.
    ASSERT_EQ(Ours(d), Standard(d)) << "bits " << bits;
    // The float takes the upper half of the same draw, so one draw serves both types.
    const std::uint32_t fbits = static_cast<std::uint32_t>(bits >> 32);
    float f;
    std::memcpy(&f, &fbits, sizeof f);
    if (!std::isfinite(f)) continue;
    ASSERT_EQ(Ours(f), Standard(f)) << "float bits " << fbits;
  }
  // Floats need a shortest form of their own. 0.1f must give 0.1; widened to double first, it
  // would come out with the many digits of the nearest float.
  for (float f : {0.1f, 1.0f / 3.0f, 16777216.0f, 1e-45f, 3.4028235e38f, 2.5f, 100.0f})
    EXPECT_EQ(Ours(f), Standard(f)) << f;
}

TEST(CompatCharconv, ToCharsReportsAShortBuffer) {
  char buffer[3];
  // A third needs 18 characters and there is room for 3. On failure the returned pointer is the
  // end of the buffer, as with std::to_chars, so a caller must look at ec before using the range
  // as text.
  auto [end, ec] = ToChars(buffer, buffer + sizeof buffer, 1.0 / 3.0);
  EXPECT_EQ(ec, std::errc::value_too_large);
  EXPECT_EQ(end, buffer + sizeof buffer);
}

TEST(CompatCharconv, FromCharsReadsAsTheStandardDoes) {
  struct Case {
    std::string text;
    std::errc ec;
    double value;  // when ec is success
    std::size_t used;
  };
  // A number may be followed by other text, and used tells how much belongs to it: 6 of the 9
  // characters in -0.125xyz. A leading plus or space is refused, as by std::from_chars, though
  // strtod would take both.
  const std::vector<Case> cases = {
      {"2.5", std::errc(), 2.5, 3},
      {"-0.125xyz", std::errc(), -0.125, 6},
      {"1e3", std::errc(), 1000, 3},
      {"1E-2", std::errc(), 0.01, 4},
      {".5", std::errc(), 0.5, 2},
      {"7.", std::errc(), 7, 2},
      {"inf", std::errc(), std::numeric_limits<double>::infinity(), 3},
      {"+1", std::errc::invalid_argument, 0, 0},
      {" 1", std::errc::invalid_argument, 0, 0},
      {"", std::errc::invalid_argument, 0, 0},
      {"abc", std::errc::invalid_argument, 0, 0},
      {"1e999", std::errc::result_out_of_range, 0, 5},
      {"1e-999", std::errc::result_out_of_range, 0, 6},
  };
  for (const Case& c : cases) {
    // 42 is the result of no row, so a value overwritten by a failed read shows up.
    double v = 42;
    auto [ptr, ec] = FromChars(c.text.data(), c.text.data() + c.text.size(), v);
    EXPECT_EQ(ec, c.ec) << c.text;
    if (c.ec == std::errc()) {
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_EQ(static_cast<std::size_t>(ptr - c.text.data()), c.used) << c.text;
    } else {
      EXPECT_EQ(v, 42) << c.text << ": a failed read leaves the value";
    }
  }
  float f = 0;
  const std::string text = "0.1";
  FromChars(text.data(), text.data() + text.size(), f);
  // Reading straight to float must give the float nearest to the text, the same one the compiler
  // picks for the literal.
  EXPECT_EQ(f, 0.1f);
  // Every shortest text reads back as the value it came from.
  std::mt19937_64 random(3);
  for (int i = 0; i < 2000; ++i) {
    // The shift leaves 53 bits, just what a double holds exactly, and ldexp then scales by a power
    // of two from -100 to 99 without rounding. The remainder is cast to int before 100 is taken
    // off, so that the exponent can be negative.
    const double d = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 200) - 100);
    const std::string s = Ours(d);
    double back = 0;
    FromChars(s.data(), s.data() + s.size(), back);
    ASSERT_EQ(back, d) << s;
  }
}

// The exchange compares pointers, not the numbers behind them. The first try fails although both
// hold 1, and it writes the current pointer into expected; that is why the second try, with the
// same variable, succeeds.
TEST(CompatAtomicSharedPtr, CompareExchangeReplacesOnlyTheExpectedValue) {
  auto first = std::make_shared<const int>(1);
  engine::compat::AtomicSharedPtr<const int> slot(first);
  std::shared_ptr<const int> expected = std::make_shared<const int>(1);  // equal value, another pointer
  EXPECT_FALSE(slot.compare_exchange_strong(expected, std::make_shared<const int>(2)));
  EXPECT_EQ(expected, first) << "a failed exchange reports the current value";
  EXPECT_TRUE(slot.compare_exchange_strong(expected, std::make_shared<const int>(3)));
  EXPECT_EQ(*slot.load(), 3);
  slot.store(nullptr);
  EXPECT_EQ(slot.load(), nullptr);
}

TEST(CompatAtomicSharedPtr, ThreadsAddingConcurrentlyLoseNoUpdate) {
  engine::compat::AtomicSharedPtr<const std::vector<int>> slot(std::make_shared<const std::vector<int>>());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&slot, t] {
      for (int i = 0; i < 500; ++i) {
        // The stored vector is const and is not changed in place: each thread copies it, adds its
        // number to the copy and swaps the copy in if the slot still holds what was copied.
        auto current = slot.load();
        while (true) {
          // The copy has to be made anew on each pass. A failed exchange has put the newer vector
          // into current, and reusing the old copy would drop what another thread added. The loop
          // also absorbs the failures that the weak form may report without a cause.
          auto next = std::make_shared<std::vector<int>>(*current);
          next->push_back(t * 1000 + i);
          if (slot.compare_exchange_weak(current, std::move(next))) break;
        }
      }
    });
  // The joins come before the final read, so that the 4 x 500 additions are done; one lost update
  // would leave fewer than 2000.
  for (auto& th : threads) th.join();
  EXPECT_EQ(slot.load()->size(), 2000u);
}

// The coroutine names resolve to one library's types, whichever header provides them.
struct Task {
  struct promise_type {
    int value = 0;
    Task get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
    // Suspended from the start: calling the coroutine only creates it, and the body begins with
    // the first resume.
    std::suspend_always initial_suspend() noexcept { return {}; }
    // Stopping at the end keeps the frame alive, so that done() and the promise's value can still
    // be read. In return, someone has to destroy the handle.
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_value(int v) { value = v; }
    void unhandled_exception() { throw; }
  };
  // A plain handle without a destructor: whoever holds the Task calls destroy() once, and copies
  // of it refer to the same frame.
  std::coroutine_handle<promise_type> handle;
};

Task Answer() {
  co_await std::suspend_always{};
  co_return 42;
}

TEST(CompatCoroutine, ACoroutineRunsThroughTheStandardNames) {
  Task task = Answer();
  // The first resume runs from the initial suspension to the co_await, the second from there
  // through co_return, which stores 42, to the final suspension.
  task.handle.resume();
  EXPECT_FALSE(task.handle.done());
  task.handle.resume();
  EXPECT_TRUE(task.handle.done());
  EXPECT_EQ(task.handle.promise().value, 42);
  task.handle.destroy();
}

}  // namespace
