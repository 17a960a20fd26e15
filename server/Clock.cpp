// Periods are computed with the calendar of <chrono> on day numbers: a week is the ISO week of its
// Thursday, whose year is the week's ISO year. The test clock file is read again when its size or
// modification time changes, so a test moves the clock by rewriting the file.
#include "server/Clock.h"

#include <sys/stat.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace server {

namespace {

using namespace std::chrono;

constexpr Micros kDayMicros = 86'400'000'000LL;

// Rounds down, also before the epoch: t = -1 gives day -1, where plain division would give day 0
// and make that day two days long.
std::int64_t DayNumber(Micros t) {
  return t >= 0 ? t / kDayMicros : -((-t + kDayMicros - 1) / kDayMicros);
}

year_month_day DateOf(std::int64_t day) {
  return year_month_day{sys_days{days{day}}};
}

// The test clock: the file's text as microseconds, or nullopt when it says nothing usable.
std::optional<Micros> ParseClockText(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.remove_suffix(1);
  std::int64_t seconds = 0;
  // The number must fill the whole text. For "2027-01-03T23:59:59Z" from_chars stops at the first
  // '-', so end falls short and the text goes on to the ISO form below.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (ec == std::errc() && end == text.data() + text.size()) return seconds * 1'000'000;
  // yyyy-mm-ddThh:mm:ssZ
  if (text.size() != 20 || text[10] != 'T' || text[19] != 'Z' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  auto day = ParseDate(text.substr(0, 10));
  int hms[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    // The two-digit fields start at 11, 14 and 17.
    auto part = text.substr(11 + 3 * i, 2);
    auto [p, e] = std::from_chars(part.data(), part.data() + 2, hms[i]);
    if (e != std::errc() || p != part.data() + 2) return std::nullopt;
  }
  if (!day || hms[0] > 23 || hms[1] > 59 || hms[2] > 59) return std::nullopt;
  return (*day * 86400 + hms[0] * 3600 + hms[1] * 60 + hms[2]) * 1'000'000LL;
}

// What was last read from the file, guarded by the mutex. A size of -1 matches no real file, so
// the first call reads it; now at 0 means that no usable time has been read yet.
struct TestClock {
  std::mutex mutex;
  std::string path;
  timespec mtime{};
  off_t size = -1;
  Micros now = 0;
};

// The environment is read once, on the first call, so setting the variable later has no effect.
// The object is never freed and stays valid while the process ends.
TestClock* TheTestClock() {
  static TestClock* clock = []() -> TestClock* {
    const char* path = std::getenv("RINGGUARD_TEST_CLOCK_FILE");
    if (!path || !*path) return nullptr;
    auto* c = new TestClock;
    c->path = path;
    return c;
  }();
  return clock;
}

}  // namespace

Micros Now() {
  if (TestClock* c = TheTestClock()) {
    std::lock_guard lock(c->mutex);
    struct stat st {};
    if (stat(c->path.c_str(), &st) == 0 && (st.st_size != c->size || st.st_mtim.tv_sec != c->mtime.tv_sec ||
                                            st.st_mtim.tv_nsec != c->mtime.tv_nsec)) {
      std::ifstream in(c->path);
      std::string line;
      std::getline(in, line);
      // Size and time are recorded only when the text parses. A file caught half-written is thus
      // tried again on the next call, and the last good time holds until then.
      if (auto t = ParseClockText(line)) {
        c->now = *t;
        c->size = st.st_size;
        c->mtime = st.st_mtim;
      }
    }
    // Until the file has given a time, the system clock answers.
    if (c->now != 0) return c->now;
  }
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::int32_t DayOf(Micros t) {
  const year_month_day d = DateOf(DayNumber(t));
  // 2027-01-03 becomes 20270103, so later days compare greater.
  return static_cast<int>(d.year()) * 10000 + static_cast<int>(static_cast<unsigned>(d.month())) * 100 +
         static_cast<int>(static_cast<unsigned>(d.day()));
}

std::int32_t WeekOf(Micros t) {
  const std::int64_t day = DayNumber(t);
  const unsigned iso = weekday{sys_days{days{day}}}.iso_encoding();  // Monday 1 .. Sunday 7
  // Sunday 2027-01-03 has iso 7, so its Thursday is day - 6 + 3, which is 2026-12-31. That lies
  // 364 days after 1 January 2026, and 364 / 7 + 1 = 53 gives 202653, a week of 2026 although the
  // day is in 2027.
  const std::int64_t thursday = day - (iso - 1) + 3;
  const year isoYear = DateOf(thursday).year();
  const std::int64_t jan1 = sys_days{isoYear / January / 1}.time_since_epoch().count();
  const int week = static_cast<int>((thursday - jan1) / 7) + 1;
  return static_cast<int>(isoYear) * 100 + week;
}

Period PeriodOf(Window window, Micros t) {
  switch (window) {
    case Window::Week:
      return {window, WeekOf(t)};
    case Window::Day:
      return {window, DayOf(t)};
    case Window::All:
      break;
  }
  // Every time shares the one period 0 of All.
  return {Window::All, 0};
}

std::optional<std::int64_t> ParseDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::size_t at[3] = {0, 5, 8}, len[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i) {
    // Digits are checked first because from_chars would also take a minus sign or stop early
    // without an error.
    for (std::size_t k = 0; k < len[i]; ++k)
      if (text[at[i] + k] < '0' || text[at[i] + k] > '9') return std::nullopt;
    std::from_chars(text.data() + at[i], text.data() + at[i] + len[i], parts[i]);
  }
  const year_month_day d{year{parts[0]}, month{static_cast<unsigned>(parts[1])},
                         day{static_cast<unsigned>(parts[2])}};
  // ok() refuses days the calendar lacks, such as 2027-02-29.
  if (parts[0] < 1970 || !d.ok()) return std::nullopt;
  return sys_days{d}.time_since_epoch().count();
}

std::string IsoTime(Micros t) {
  // By hand rather than with printf: a page of the top list writes a hundred of these.
  const std::int64_t day = DayNumber(t);
  // Never negative, since DayNumber rounds down, so the digits below come out right before the
  // epoch too.
  const Micros inDay = t - day * kDayMicros;
  const year_month_day d = DateOf(day);
  const std::int64_t secs = inDay / 1'000'000;
  char text[28] = "0000-00-00T00:00:00.000000Z";
  // Writes from the last digit backwards and fills with zeros: put(5, 3, 2) writes "03".
  auto put = [&](int at, std::int64_t value, int digits) {
    for (int k = digits - 1; k >= 0; --k, value /= 10) text[at + k] = static_cast<char>('0' + value % 10);
  };
  const int y = static_cast<int>(d.year());
  // The layout has room for four digits of year; any other year gives the all-zero text.
  if (y < 0 || y > 9999) return "0000-00-00T00:00:00.000000Z";
  put(0, y, 4);
  put(5, static_cast<unsigned>(d.month()), 2);
  put(8, static_cast<unsigned>(d.day()), 2);
  put(11, secs / 3600, 2);
  put(14, secs / 60 % 60, 2);
  put(17, secs % 60, 2);
  put(20, inDay % 1'000'000, 6);
  return std::string(text, 27);
}

}  // namespace server
