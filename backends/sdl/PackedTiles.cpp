/*
 * Cuts each incoming band into blocks, normalises the pixels and writes every block in its
 * smallest form at the end of one shared word array. Begin sizes that array for the worst case,
 * Append fills it from top to bottom, and Finish shrinks it. Block records are stored left to
 * right, then down, so Row finds a block by arithmetic alone and decodes just the columns asked
 * for. Blocks at the right and bottom edges are stored at their real size, so packing and reading
 * must derive the same width.
 */
#include "backends/sdl/PackedTiles.h"

#include <algorithm>
#include <cstring>

#include "backends/sdl/PixelBlend.h"

namespace backends::sdl {

namespace {
constexpr int kBlockPixels = PackedTiles::kBlock * PackedTiles::kBlock;

/// Words that `count` indices of `bits` bits take, in rows of `w`.
std::size_t IndexWords(int w, int h, int bits) {
  // Each row is padded to a whole byte and the total to a whole word: 5×3 pixels at 4 bits take 3
  // bytes a row, 9 in all, so 3 words.
  const std::size_t rowBytes = static_cast<std::size_t>((w * bits + 7) / 8);
  return (rowBytes * static_cast<std::size_t>(h) + 3) / 4;
}
}  // namespace

bool PackedTiles::Begin(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  rowsPacked_ = 0;
  // Rounded up: a width of 40 gives 3 blocks, the last 8 pixels wide.
  blocksWide_ = (width_ + kBlock - 1) / kBlock;
  blocks_.clear();
  blocks_.reserve(static_cast<std::size_t>(blocksWide_) *
                  static_cast<std::size_t>((height_ + kBlock - 1) / kBlock));
  used_ = 0;
  // No block takes more than its pixels; what the blocks leave unused of this is never touched, so it
  // costs no memory, and Finish gives it back.
  capacity_ = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  words_.reset(capacity_ ? static_cast<Uint32*>(std::malloc(capacity_ * 4)) : nullptr);
  return capacity_ == 0 || words_ != nullptr;
}

bool PackedTiles::Append(const Uint32* first, std::ptrdiff_t stride, int rows, bool rgba,
                         SDL_BlendMode mode) {
  // Only the band that reaches the bottom may have a partial block row. A short band earlier would
  // shift every later block away from the place where Row looks for it.
  if ((capacity_ && !words_) || rows < 0 || rowsPacked_ + rows > height_ ||
      (rows % kBlock != 0 && rowsPacked_ + rows != height_))
    return false;
  Uint32 block[kBlockPixels];
  for (int by = 0; by < rows; by += kBlock) {
    const int h = std::min(kBlock, rows - by);
    for (int bx = 0; bx < width_; bx += kBlock) {
      const int w = std::min(kBlock, width_ - bx);
      for (int y = 0; y < h; ++y) {
        const Uint32* from = first + static_cast<std::ptrdiff_t>(by + y) * stride + bx;
        // Rows are packed w apart, not kBlock, so an edge block is contiguous for PackBlock.
        Uint32* to = block + y * w;
        for (int x = 0; x < w; ++x) {
          const Uint32 p = rgba ? RgbaToArgb(from[x]) : from[x];
          // Done before the colours are counted, so differing invisible pixels share one palette
          // entry.
          to[x] = LeavesFrameAsIs(p, mode) ? 0 : p;
        }
      }
      PackBlock(block, w, h);
    }
    rowsPacked_ += h;
  }
  return true;
}

// Writes at used_ and advances it by at most w × h words, which is why the capacity taken in Begin
// is enough.
void PackedTiles::PackBlock(const Uint32* pixels, int w, int h) {
  const int n = w * h;
  Block b;
  b.offset = static_cast<std::uint32_t>(used_);
  Uint32* out = words_.get() + used_;
  // A block of a single pixel compares an empty range and also ends here.
  if (std::all_of(pixels + 1, pixels + n, [&](Uint32 p) { return p == pixels[0]; })) {
    out[0] = pixels[0];
    b.colours = 1;
    used_ += 1;
    blocks_.push_back(b);
    return;
  }
  // The block's palette, by a small open table; each pixel's index on the way.
  constexpr int kSlots = 512;
  Uint32 keys[kSlots];
  std::int16_t slot[kSlots];
  std::fill(slot, slot + kSlots, std::int16_t{-1});
  Uint32 palette[256];
  Uint8 index[kBlockPixels];
  int colours = 0;
  for (int i = 0; i < n && colours <= 256; ++i) {
    const Uint32 p = pixels[i];
    // The top 9 bits of the 32-bit product give a slot from 0 to 511. At most 256 slots are ever
    // filled, so the probe below always reaches a match or a free slot.
    unsigned s = (p * 0x9E3779B1u) >> 23;
    while (slot[s] >= 0 && keys[s] != p) s = (s + 1) & (kSlots - 1);
    if (slot[s] < 0) {
      if (colours == 256) {
        // 257 marks too many colours. The indices are then incomplete, but the raw form chosen
        // below does not use them.
        colours = 257;
        break;
      }
      keys[s] = p;
      slot[s] = static_cast<std::int16_t>(colours);
      palette[colours++] = p;
    }
    index[i] = static_cast<Uint8>(slot[s]);
  }
  const std::size_t raw = static_cast<std::size_t>(n);
  const int bits = colours <= 16 ? 4 : colours <= 256 ? 8 : 32;
  // A palette must save at least one word. In a full block at 8 bits, 191 colours take 191 + 64 =
  // 255 words and are packed, while 192 take 256 and stay raw.
  if (bits == 32 || static_cast<std::size_t>(colours) + IndexWords(w, h, bits) >= raw) {
    std::memcpy(out, pixels, raw * 4);
    b.bits = 32;
    used_ += raw;
    blocks_.push_back(b);
    return;
  }
  std::memcpy(out, palette, static_cast<std::size_t>(colours) * 4);
  auto* indices = reinterpret_cast<Uint8*>(out + colours);
  const std::size_t words = IndexWords(w, h, bits);
  // The 4-bit indices are ORed in, so their bytes must start at zero.
  std::memset(indices, 0, words * 4);
  const int rowBytes = (w * bits + 7) / 8;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // At 4 bits an even column takes the low half of its byte and an odd one the high half:
      // columns 4 and 5 share byte 2. Row unpacks in the same order.
      const Uint8 i = index[y * w + x];
      if (bits == 8)
        indices[y * rowBytes + x] = i;
      else
        indices[y * rowBytes + x / 2] |= static_cast<Uint8>(i << ((x & 1) * 4));
    }
  b.colours = static_cast<std::uint16_t>(colours);
  b.bits = static_cast<std::uint8_t>(bits);
  used_ += static_cast<std::size_t>(colours) + words;
  blocks_.push_back(b);
}

void PackedTiles::Finish() {
  // If realloc fails, the old array stays valid and owned. If it succeeds, the old pointer is no
  // longer ours to free, so it is released before the new one is stored.
  if (!words_ || used_ == capacity_) return;
  if (used_ == 0) {
    words_.reset();
  } else if (auto* shrunk = static_cast<Uint32*>(std::realloc(words_.get(), used_ * 4))) {
    (void)words_.release();
    words_.reset(shrunk);
  }
  capacity_ = used_;
}

// Nothing is range-checked: y and the columns from x to x + count must lie inside the picture.
void PackedTiles::Row(int y, int x, int count, Uint32* out) const {
  const int by = y / kBlock, ry = y % kBlock;
  const Block* row = blocks_.data() + static_cast<std::size_t>(by) * static_cast<std::size_t>(blocksWide_);
  for (int at = x, end = x + count; at < end;) {
    const int bx = at / kBlock, left = bx * kBlock;
    const int w = std::min(kBlock, width_ - left);
    // With width 40, x = 10 and count = 20, the first pass copies columns 10 to 15 of block 0 and
    // the second columns 0 to 13 of block 1.
    const int from = at - left, to = std::min(end - left, w);
    const Block& b = row[bx];
    const Uint32* words = words_.get() + b.offset;
    switch (b.bits) {
      case 0:
        std::fill(out, out + (to - from), words[0]);
        break;
      case 4: {
        // (w + 1) / 2 is the same row size in bytes that PackBlock used. The two must change
        // together.
        const auto* indices = reinterpret_cast<const Uint8*>(words + b.colours) + ry * ((w + 1) / 2);
        for (int c = from; c < to; ++c) out[c - from] = words[(indices[c >> 1] >> ((c & 1) * 4)) & 15];
        break;
      }
      case 8: {
        const auto* indices = reinterpret_cast<const Uint8*>(words + b.colours) + ry * w;
        for (int c = from; c < to; ++c) out[c - from] = words[indices[c]];
        break;
      }
      default:
        std::memcpy(out, words + ry * w + from, static_cast<std::size_t>(to - from) * 4);
        break;
    }
    out += to - from;
    at = left + to;
  }
}

}  // namespace backends::sdl
