#pragma once
/// SdlTextCache: UI labels as textures, drawn with SDL_ttf in the UI font (DejaVu Sans).
///
/// A label is rendered once in white per (text, pixel size, wrap width, alignment) and kept as a
/// texture of its columns that hold glyphs (a wrapped label is rendered as wide as its wrap width: a
/// score's one digit in a 700-pixel row). Its colour is applied when it is drawn (colour modulation), so
/// a label that only changes colour is not rendered again. Entries that no frame has used for a while
/// are dropped (Trim), so counters that change every frame do not pile up textures. The font is opened
/// once and resized for each rendering. Entries are slots that are reused with their text buffers, so a
/// label that changes (a score) allocates nothing in the cache once it has warmed up.
///
/// Without the font file (or SDL_ttf) labels are not drawn: one error line says so, nothing crashes.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace backends::sdl {

enum class TextAlign { Left, Center, Right };

struct TextTexture {
  SDL_Texture* texture = nullptr;  ///< owned by the cache; valid until the next Trim or Clear
  int width = 0;                   ///< pixels: the columns that hold glyphs
  int height = 0;
  int left = 0;       ///< where those columns start in the label as rendered
  int fullWidth = 0;  ///< the label's width as rendered, which its alignment places
};

class SdlTextCache {
 public:
  /// The font files tried in order (the first that opens is used).
  static const char* const kFontPaths[];

  explicit SdlTextCache(SDL_Renderer* renderer);
  ~SdlTextCache();
  SdlTextCache(const SdlTextCache&) = delete;
  SdlTextCache& operator=(const SdlTextCache&) = delete;

  /// The texture of `text` at `pixelSize`, wrapped at `wrapWidth` pixels (0: only at line breaks),
  /// lines aligned by `align`. nullptr texture for empty text or when no font is available. `upright`:
  /// drawn unturned, so only its columns with glyphs are kept; a turned label keeps them all, as the
  /// triangles it is drawn with pick their texels by the whole label's shape.
  TextTexture Get(std::string_view text, int pixelSize, int wrapWidth, TextAlign align, bool upright);
  /// Marks the start of a frame's use; entries unused for `maxIdleFrames` frames are dropped.
  void Trim(std::int64_t frame, int maxIdleFrames);
  /// Frees every texture (the renderer lost its textures, or it is going away).
  void Clear();
  std::size_t size() const { return live_; }
  /// Whether labels keep only their columns with glyphs (on by default); off keeps them as rendered, the
  /// reference the image tests compare against. Clears the cache.
  void SetCropping(bool on);
  /// True once a font file was found and opened.
  bool fontAvailable();

 private:
  struct Entry {
    bool used = false;
    std::size_t hash = 0;
    int pixelSize = 0, wrapWidth = 0;
    TextAlign align = TextAlign::Left;
    bool upright = false;
    std::string text;
    TextTexture tex;
    std::int64_t lastUsed = 0;
  };

  TTF_Font* Font(int pixelSize);
  /// The texture of a rendered label's columns that hold glyphs.
  TextTexture Crop(SDL_Surface* label, bool upright);

  SDL_Renderer* renderer_;
  bool ttfStarted_ = false;
  bool fontMissing_ = false;
  bool cropping_ = true;
  std::string fontPath_;
  TTF_Font* font_ = nullptr;
  int fontSize_ = 0;
  std::vector<Entry> entries_;
  std::size_t live_ = 0;
  std::int64_t frame_ = 0;
};

}  // namespace backends::sdl
