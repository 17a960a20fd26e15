#pragma once
/// SdlTextCache: UI labels as textures, drawn with SDL_ttf in the UI font (DejaVu Sans).
///
/// A label is rendered once in white per (text, pixel size, wrap width, alignment) and kept as a
/// texture; its colour is applied when it is drawn (colour modulation), so a label that only changes
/// colour is not rendered again. Entries that no frame has used for a while are dropped (Trim), so
/// counters that change every frame do not pile up textures. The font is opened once and resized
/// for each rendering. Entries are slots that are reused with their text buffers, so a label that
/// changes (a score) allocates nothing in the cache once it has warmed up.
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
  int width = 0;                   ///< pixels
  int height = 0;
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
  /// lines aligned by `align`. nullptr texture for empty text or when no font is available.
  TextTexture Get(std::string_view text, int pixelSize, int wrapWidth, TextAlign align);
  /// Marks the start of a frame's use; entries unused for `maxIdleFrames` frames are dropped.
  void Trim(std::int64_t frame, int maxIdleFrames = 120);
  /// Frees every texture (the renderer lost its textures, or it is going away).
  void Clear();
  std::size_t size() const { return live_; }
  /// True once a font file was found and opened.
  bool fontAvailable();

 private:
  struct Entry {
    bool used = false;
    std::size_t hash = 0;
    int pixelSize = 0, wrapWidth = 0;
    TextAlign align = TextAlign::Left;
    std::string text;
    TextTexture tex;
    std::int64_t lastUsed = 0;
  };

  TTF_Font* Font(int pixelSize);

  SDL_Renderer* renderer_;
  bool ttfStarted_ = false;
  bool fontMissing_ = false;
  std::string fontPath_;
  TTF_Font* font_ = nullptr;
  int fontSize_ = 0;
  std::vector<Entry> entries_;
  std::size_t live_ = 0;
  std::int64_t frame_ = 0;
};

}  // namespace backends::sdl
