/*
 * Keeps one ranking per board and window in memory and answers rank, page and neighbourhood
 * queries from it. Build turns a period's rows into a HeldWindow, Install puts that in place, and
 * Apply then folds in single scores. Each window pairs an ordered index with a table of bests by
 * player, and the two must agree: a player's score and time in the table are exactly the key to
 * look up or erase in the index. Names live apart in one packed text and are joined in when
 * entries are built.
 */
#include "server/Standings.h"

#include <algorithm>
#include <cstring>

namespace server {

HeldWindow HeldWindow::Build(std::int32_t period, std::vector<RankKey> keys) {
  // The index first, and the bests from it afterwards: the rows read and the table are never held at
  // once, which is a start's peak of memory with a million players.
  HeldWindow held;
  held.period = period;
  const std::size_t count = keys.size();
  held.index.Load(std::move(keys));
  held.bests.Reserve(count);
  std::vector<RankKey> slice;
  for (std::uint64_t at = 0; at < count; at += slice.size()) {
    slice.clear();
    held.index.Slice(at, 65536, slice);
    // An empty slice would leave the position where it is, so this also keeps the loop from
    // running forever.
    if (slice.empty()) break;
    for (const RankKey& k : slice) held.bests.Emplace(k.player, {k.score, k.at});
  }
  return held;
}

// Period -1 marks a board and window for which Install has not run yet.
Standings::Standings() {
  for (auto& row : periods_)
    for (auto& p : row) p.store(-1, std::memory_order_relaxed);
}

std::uint64_t Standings::Version(int board, Period period) const {
  if (!Holds(board, period)) return 0;
  // Both counts only grow, so their sum changes with either; 1 more keeps it from ever being 0.
  return 1 + versions_[board][static_cast<int>(period.window)].load(std::memory_order_acquire) +
         nameVersion_.load(std::memory_order_acquire);
}

void Standings::Install(int board, Window window, HeldWindow held) {
  const std::int32_t period = held.period;
  held_[board][static_cast<int>(window)] = std::move(held);
  // Stored after the contents are in place; with release order, a thread that loads this period
  // with acquire also sees the window moved in before it.
  periods_[board][static_cast<int>(window)].store(period, std::memory_order_release);
  Changed(board, window);
}

// Returns the standing of the best that is kept, not of the key passed in. With 500 held, a later
// 500 changes nothing and keeps its earlier time, while 700 replaces it.
Standing Standings::Apply(int board, Window window, const RankKey& key) {
  HeldWindow& held = held_[board][static_cast<int>(window)];
  auto [best, fresh] = held.bests.Emplace(key.player, {key.score, key.at});
  if (!best) return {key.score, key.at, 0, held.index.size()};  // not a player id
  if (fresh) {
    held.index.Insert(key);
    Changed(board, window);
  } else if (key.score > best->score) {
    // The erase needs the old score and time, so it must come before the best is overwritten.
    held.index.Erase({best->score, best->at, key.player});
    *best = {key.score, key.at};
    held.index.Insert(key);
    Changed(board, window);
  }
  const RankKey kept{best->score, best->at, key.player};
  // CountAbove leaves out the key itself, so a leader counts 0 and gets rank 1.
  return {kept.score, kept.at, held.index.CountAbove(kept) + 1, held.index.size()};
}

std::optional<Standing> Standings::Me(int board, Window window, PlayerId player) const {
  const HeldWindow& held = Held(board, window);
  const HeldBest* best = held.bests.Find(player);
  if (!best) return std::nullopt;
  return Standing{best->score, best->at, held.index.CountAbove({best->score, best->at, player}) + 1,
                  held.index.size()};
}

Page Standings::Top(int board, Window window, std::optional<Cursor> after, int limit) const {
  const HeldWindow& held = Held(board, window);
  // A cursor names the last entry shown: the page starts below it (where it would be, if it moved).
  std::uint64_t start = 0;
  if (after) {
    const RankKey cursor{after->score, after->achievedAt, after->player};
    start = held.index.CountAbove(cursor);
    const HeldBest* best = held.bests.Find(after->player);
    // If the cursor's entry is unmoved it must be skipped too: at rank 10 it has 9 above, so the
    // page starts at position 10, which is rank 11.
    if (best && best->score == cursor.score && best->at == cursor.at) ++start;
  }
  std::vector<RankKey> keys;
  // One key more than the limit is fetched only to learn whether another page follows.
  held.index.Slice(start, static_cast<std::size_t>(limit) + 1, keys);
  Page page;
  page.more = keys.size() > static_cast<std::size_t>(limit);
  if (page.more) keys.resize(static_cast<std::size_t>(limit));
  page.entries = Entries(keys, start + 1);
  page.players = held.index.size();
  return page;
}

std::optional<Neighbourhood> Standings::Around(int board, Window window, PlayerId player, int count) const {
  const HeldWindow& held = Held(board, window);
  const HeldBest* best = held.bests.Find(player);
  if (!best) return std::nullopt;
  const std::uint64_t pos = held.index.CountAbove({best->score, best->at, player});
  // Near the top the window is cut short rather than wrapping below zero. Position 2 with count 5
  // starts at 0, asks for 8 keys and puts the player at index 2; position 10 with count 3 starts
  // at 7, asks for 7 and gives index 3.
  const std::uint64_t start = pos > static_cast<std::uint64_t>(count) ? pos - count : 0;
  std::vector<RankKey> keys;
  held.index.Slice(start, static_cast<std::size_t>(pos - start) + 1 + static_cast<std::size_t>(count), keys);
  Neighbourhood out;
  out.entries = Entries(keys, start + 1);
  out.self = static_cast<std::size_t>(pos - start);
  out.players = held.index.size();
  return out;
}

std::vector<Entry> Standings::Entries(const std::vector<RankKey>& keys, std::uint64_t firstRank) const {
  std::vector<Entry> out;
  out.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    out.push_back({keys[i].player, NameOf(keys[i].player), keys[i].score, keys[i].at, firstRank + i});
  return out;
}

namespace {

// A record is an 8-byte version, a 2-byte length, then the name's bytes. Records follow each other
// without padding, so the numbers are copied out with memcpy instead of being read in place.
constexpr std::size_t kNameHead = sizeof(std::int64_t) + sizeof(std::uint16_t);

std::int64_t VersionAt(const std::string& text, std::uint32_t at) {
  std::int64_t v = 0;
  std::memcpy(&v, text.data() + at, sizeof v);
  return v;
}

// The view points into the text and is lost once that text grows or is replaced.
std::string_view NameAt(const std::string& text, std::uint32_t at) {
  std::uint16_t n = 0;
  std::memcpy(&n, text.data() + at + sizeof(std::int64_t), sizeof n);
  return {text.data() + at + kNameHead, n};
}

void AppendName(std::string& text, std::string_view name, std::int64_t version) {
  const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(name.size(), 0xffff));
  char head[kNameHead];
  std::memcpy(head, &version, sizeof version);
  std::memcpy(head + sizeof version, &n, sizeof n);
  text.append(head, sizeof head);
  text.append(name.data(), n);
}

}  // namespace

// Renaming appends a new record and repoints the player's offset; the old bytes stay behind as
// stale. An older version is ignored, an equal one replaces the name.
void Standings::Name(PlayerId player, std::string_view name, std::int64_t version) {
  auto at = static_cast<std::uint32_t>(text_.size());
  auto [slot, fresh] = names_.Emplace(player, at);
  if (!slot) return;
  if (!fresh) {
    if (version < VersionAt(text_, *slot)) return;
    staleText_ += kNameHead + NameAt(text_, *slot).size();
    *slot = at;
  }
  AppendName(text_, name, version);
  nameVersion_.fetch_add(1, std::memory_order_release);
  // With 100 bytes of text, 50 stale bytes are left alone and 51 cause a repack.
  if (staleText_ * 2 <= text_.size()) return;
  // Half of the text is renamed players' old names: pack it again.
  std::string packed;
  packed.reserve(text_.size() - staleText_);
  // Each record is read through its old offset before that is overwritten, so the old text must
  // stay until the loop ends.
  names_.ForEach([&](PlayerId, std::uint32_t& offset) {
    const auto moved = static_cast<std::uint32_t>(packed.size());
    AppendName(packed, NameAt(text_, offset), VersionAt(text_, offset));
    offset = moved;
  });
  text_ = std::move(packed);
  text_.shrink_to_fit();
  staleText_ = 0;
}

// The byte count covers the names alone; the record heads are added here.
void Standings::ReserveNames(std::size_t count, std::size_t bytes) {
  names_.Reserve(count);
  text_.reserve(text_.size() + count * kNameHead + bytes);
}

std::string Standings::NameOf(PlayerId player) const {
  const std::uint32_t* at = names_.Find(player);
  return at ? std::string(NameAt(text_, *at)) : std::string();
}

std::size_t Standings::Keys() const {
  std::size_t keys = 0;
  for (const auto& board : held_)
    for (const auto& h : board) keys += h.index.size();
  return keys;
}

std::size_t Standings::IndexBytes() const {
  std::size_t bytes = 0;
  for (const auto& board : held_)
    for (const auto& h : board) bytes += h.index.Bytes();
  return bytes;
}

// Counts the text's capacity, so stale records and spare room are included.
std::size_t Standings::Bytes() const {
  std::size_t bytes = IndexBytes() + names_.Bytes() + text_.capacity();
  for (const auto& board : held_)
    for (const auto& h : board) bytes += h.bests.Bytes();
  return bytes;
}

std::vector<Gauge> Standings::Gauges() const {
  return {
      {"ringguard_rank_index_keys", "Entries in the in-memory rank indexes", static_cast<double>(Keys())},
      {"ringguard_rank_index_bytes", "Bytes held by the in-memory rank indexes",
       static_cast<double>(IndexBytes())},
      {"ringguard_standings_bytes", "Bytes held by the standings in memory: indexes, bests and names",
       static_cast<double>(Bytes())},
  };
}

}  // namespace server
