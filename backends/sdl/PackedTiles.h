#pragma once
/// PackedTiles: a layer's pixels kept in blocks of 16×16, each as small as its colours allow, and given
/// back row by row exactly as they were.
///  - a block of one colour keeps that colour;
///  - a block of at most 16 colours keeps them as a palette, and 4 bits a pixel;
///  - a block of at most 256 colours, a palette and a byte a pixel, where that is smaller than its pixels;
///  - any other block keeps its pixels as they are.
/// A picture scaled up changes little from one pixel to the next, so most blocks of a scaled glow, ring
/// or card take a quarter of their pixels' size or less.
///
/// The pixels are packed a band of rows at a time (Append), so the caller never needs to hold them all
/// in a block of their own. Pixels that leave the frame as it is when blended in the layer's mode are
/// kept as transparent black, which leaves it as it is too: only what a blend gives is kept, not the
/// colour of a transparent pixel.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace backends::sdl {

class PackedTiles {
 public:
  static constexpr int kBlock = 16;

  /// Starts packing `width`×`height` pixels; false when there is no memory for them.
  bool Begin(int width, int height);
  /// Packs the next `rows` rows (a multiple of kBlock, except the last ones), row r at `first + r ×
  /// stride` words: ARGB words, or RGBA bytes when `rgba`. False after Begin failed or past the end.
  bool Append(const Uint32* first, std::ptrdiff_t stride, int rows, bool rgba, SDL_BlendMode mode);
  /// Gives back the memory the blocks did not need; call when every row is packed.
  void Finish();

  /// Writes `count` pixels (ARGB) of row `y`, from column `x`, into `out`. The rows must be packed.
  void Row(int y, int x, int count, Uint32* out) const;

  int width() const { return width_; }
  int height() const { return height_; }
  /// Memory held.
  std::size_t bytes() const { return used_ * 4 + blocks_.capacity() * sizeof(Block); }

 private:
  struct Block {
    std::uint32_t offset = 0;   // in words, into words_
    std::uint16_t colours = 0;  // palette entries, first at offset
    std::uint8_t bits = 0;      // 0: one colour, 4 or 8: palette indices, 32: the pixels
  };
  struct Free {
    void operator()(Uint32* p) const { std::free(p); }
  };
  void PackBlock(const Uint32* pixels, int w, int h);

  int width_ = 0, height_ = 0, rowsPacked_ = 0, blocksWide_ = 0;
  std::vector<Block> blocks_;
  std::unique_ptr<Uint32[], Free> words_;
  std::size_t used_ = 0, capacity_ = 0;  // words
};

}  // namespace backends::sdl
