/*
 * Turns label strings into white textures and keeps them in reusable slots, looked up by a linear
 * search on every request. Get returns a stored texture on a hit; on a miss it fills a slot, has
 * Font open or resize the one shared font, renders the text and passes the surface to Crop for
 * upload. Trim sets the frame number that Get stamps on entries, so it has to run once per frame
 * for idle labels to age. Textures belong to the slots, and callers receive plain copies of the
 * handle and its measurements.
 */
#include "backends/sdl/SdlText.h"

#include <functional>
#include <string>

#include "engine/Debug.h"

namespace backends::sdl {

// The closing nullptr ends the search loop in Font, so new paths go before it.
const char* const SdlTextCache::kFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/local/share/fonts/DejaVuSans.ttf",
    nullptr,
};

namespace {
constexpr int kMaxPixelSize = 1024;  // larger labels are drawn at this size and scaled
}

SdlTextCache::SdlTextCache(SDL_Renderer* renderer) : renderer_(renderer) {}

// The font is closed before TTF_Quit, which must come after every use of the library.
SdlTextCache::~SdlTextCache() {
  Clear();
  if (font_) TTF_CloseFont(font_);
  if (ttfStarted_) TTF_Quit();
}

// Opens the font if that has not happened yet and leaves it at size 16; the next Get sets its own
// size again.
bool SdlTextCache::fontAvailable() {
  return Font(16) != nullptr;
}

// Returns the shared font set to `pixelSize`, valid at that size only until the next call. A
// failed start or search sets fontMissing_, which is not reset, so the error is logged once and
// later calls return at once.
TTF_Font* SdlTextCache::Font(int pixelSize) {
  if (fontMissing_) return nullptr;
  if (!font_) {
    if (!ttfStarted_) {
      if (TTF_Init() != 0) {
        engine::Debug::LogError(std::string("SDL_ttf could not start (") + TTF_GetError() +
                                "); UI labels are not drawn");
        fontMissing_ = true;
        return nullptr;
      }
      ttfStarted_ = true;
    }
    std::string tried;
    for (const char* const* p = kFontPaths; *p; ++p) {
      font_ = TTF_OpenFont(*p, pixelSize);
      if (font_) {
        fontPath_ = *p;
        fontSize_ = pixelSize;
        break;
      }
      tried += tried.empty() ? *p : std::string(", ") + *p;
    }
    if (!font_) {
      engine::Debug::LogError("No UI font found (tried " + tried +
                              "); UI labels are not drawn. Install fonts-dejavu-core.");
      fontMissing_ = true;
      return nullptr;
    }
  }
  // If resizing fails, fontSize_ keeps the old value and the result is null, so a label is left
  // blank rather than rendered at the wrong size.
  if (fontSize_ != pixelSize && TTF_SetFontSize(font_, pixelSize) == 0) fontSize_ = pixelSize;
  return fontSize_ == pixelSize ? font_ : nullptr;
}

// Cropping is not part of an entry's key, so labels made under the old setting have to go.
void SdlTextCache::SetCropping(bool on) {
  cropping_ = on;
  Clear();
}

TextTexture SdlTextCache::Crop(SDL_Surface* label, bool upright) {
  TextTexture tex{.height = label->h, .fullWidth = label->w};
  // The lock is tried last, so this branch never leaves with the surface locked.
  if (!cropping_ || !upright || label->format->BytesPerPixel != 4 || !label->format->Amask ||
      SDL_LockSurface(label) != 0) {
    tex.texture = SDL_CreateTextureFromSurface(renderer_, label);
    tex.width = label->w;
    return tex;
  }
  // The columns with a pixel that is not fully transparent: the others leave the frame as it is.
  int first = label->w, last = -1;
  // Each row searches only outside the range found so far. A digit in columns 340 to 359 of a
  // 700-pixel label gives first 340 and last 359, hence width 20 and left 340.
  for (int y = 0; y < label->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(label->pixels) +
                                                      static_cast<std::ptrdiff_t>(y) * label->pitch);
    for (int x = 0; x < first; ++x)
      if (row[x] & label->format->Amask) {
        first = x;
        break;
      }
    for (int x = label->w - 1; x > last; --x)
      if (row[x] & label->format->Amask) {
        last = x;
        break;
      }
  }
  if (last >= first) {
    // This surface borrows the label's pixels, starting `first` columns in and keeping the full
    // pitch, so it is freed before the label is unlocked and freed.
    SDL_Surface* glyphs = SDL_CreateRGBSurfaceWithFormatFrom(
        static_cast<Uint8*>(label->pixels) + static_cast<std::ptrdiff_t>(first) * 4, last - first + 1,
        label->h, 32, label->pitch, label->format->format);
    if (glyphs) {
      tex.texture = SDL_CreateTextureFromSurface(renderer_, glyphs);
      tex.width = last - first + 1;
      tex.left = first;
      SDL_FreeSurface(glyphs);
    }
  }
  SDL_UnlockSurface(label);
  return tex;  // only blank columns (spaces): nothing to draw
}

TextTexture SdlTextCache::Get(std::string_view text, int pixelSize, int wrapWidth, TextAlign align,
                              bool upright) {
  if (text.empty() || pixelSize < 1 || !renderer_) return {};
  if (pixelSize > kMaxPixelSize) pixelSize = kMaxPixelSize;
  if (wrapWidth < 0) wrapWidth = 0;
  // The hash only rejects mismatches cheaply; a hit still compares every field and the text.
  const std::size_t hash = std::hash<std::string_view>{}(text) ^ (static_cast<std::size_t>(pixelSize) << 1) ^
                           (static_cast<std::size_t>(wrapWidth) << 17) ^
                           (static_cast<std::size_t>(align) << 40) ^
                           (static_cast<std::size_t>(upright) << 44);
  Entry* free = nullptr;
  for (Entry& e : entries_) {
    if (!e.used) {
      if (!free) free = &e;
      continue;
    }
    if (e.hash == hash && e.pixelSize == pixelSize && e.wrapWidth == wrapWidth && e.align == align &&
        e.upright == upright && e.text == text) {
      e.lastUsed = frame_;
      return e.tex;
    }
  }
  // Growing the vector may move the entries, so the reference is taken afterwards.
  if (!free) free = &entries_.emplace_back();
  Entry& entry = *free;
  entry.used = true;
  entry.hash = hash;
  entry.pixelSize = pixelSize;
  entry.wrapWidth = wrapWidth;
  entry.align = align;
  entry.upright = upright;
  entry.text.assign(text);  // a freed slot's buffer is reused
  entry.lastUsed = frame_;
  entry.tex = {};
  ++live_;
  if (TTF_Font* font = Font(pixelSize)) {
    TTF_SetFontWrappedAlign(font, align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                  : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_LEFT);
    // Renders from the entry's own copy, because a string_view need not end in a null character.
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(
        font, entry.text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrapWidth));
    if (surface) {
      entry.tex = Crop(surface, upright);
      SDL_FreeSurface(surface);
      if (entry.tex.texture) SDL_SetTextureScaleMode(entry.tex.texture, SDL_ScaleModeLinear);
    }
  }
  // A failed rendering is cached too (as no texture), so it is not retried every frame.
  return entry.tex;
}

// With maxIdleFrames 30, an entry last used in frame 100 survives frame 130 and is dropped in
// frame 131.
void SdlTextCache::Trim(std::int64_t frame, int maxIdleFrames) {
  frame_ = frame;
  for (Entry& e : entries_) {
    if (!e.used || frame - e.lastUsed <= maxIdleFrames) continue;
    if (e.tex.texture) SDL_DestroyTexture(e.tex.texture);
    e.tex = {};
    e.used = false;  // the slot (and its text buffer) waits for the next label
    --live_;
  }
}

// Unlike Trim, this discards the slots and their text buffers too.
void SdlTextCache::Clear() {
  for (Entry& e : entries_)
    if (e.used && e.tex.texture) SDL_DestroyTexture(e.tex.texture);
  entries_.clear();
  live_ = 0;
}

}  // namespace backends::sdl
