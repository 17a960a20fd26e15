// PNG through libpng. libpng reports errors by longjmp, so every libpng call sits in a function whose
// own locals are plain pointers and numbers: nothing with a destructor lives between its setjmp and
// the calls that may jump back. What must survive a failure (the pixels, the error text) lives in a
// context that the caller owns. Input is read from memory by a reader that refuses to go past the end,
// which is how a truncated file shows up.
//
// Bounds. Every ancillary chunk but tRNS is skipped unread (libpng would inflate and keep each text
// chunk). The image data is inflated only as the rows of the declared size ask for it: libpng takes
// its input in pieces sized to the picture (a 1x1 picture in pieces of 64 bytes), and inside the read
// of the last row, where libpng finishes the image data, the reader hands over no more than that row,
// two pieces and kImageDataSlack bytes (the end of the stream and its checksum) before it refuses the
// file. A stream that goes on past its rows (a deflate bomb) is so inflated past them by at most about
// a thousand times that (deflate's largest ratio): a few hundred KiB for a small picture, under half
// the pixels' size for a large one, never to its end. The reader and the row callback also stop the
// decoding when its limits say so (DecodeWatch).
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/pictures/DecodeWatch.h"
#include "platform/pictures/PictureCodec.h"

namespace platform {

namespace {

/// Image data read after the last row: the end of the deflate stream and its Adler-32, with room for
/// an encoder that closes the stream with an empty block or two.
constexpr std::size_t kImageDataSlack = 64;
constexpr png_uint_32 kIdat = 0x49444154;  // "IDAT" as png_get_io_chunk_type gives it

struct PngRead {
  std::span<const std::uint8_t> input;
  const DecodeWatch* watch = nullptr;
  std::size_t offset = 0;
  char error[256] = {0};
  bool stopped = false;  // by the limits, not by the file
  long long width = 0;   // from the header, for the size check
  long long height = 0;
  bool tooLarge = false;
  bool lastRow = false;           // the last row's read has begun
  std::size_t imageDataLeft = 0;  // what the reader still hands over of the image data after that
  std::vector<std::uint8_t>* pixels = nullptr;  // RGBA, top row first
  std::vector<png_bytep>* rows = nullptr;
};

void CheckLimits(png_structp png, PngRead* read) {
  if (const char* why = read->watch->Stop()) {
    read->stopped = true;
    png_error(png, why);
  }
}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
  CheckLimits(png, read);
  if (read->lastRow && png_get_io_chunk_type(png) == kIdat &&
      (png_get_io_state(png) & PNG_IO_CHUNK_DATA) != 0) {
    if (length > read->imageDataLeft) png_error(png, "the image data goes on past its rows");
    read->imageDataLeft -= length;
  }
  if (length > read->input.size() - read->offset) png_error(png, "the file is truncated");
  std::memcpy(out, read->input.data() + read->offset, length);
  read->offset += length;
}

void OnRow(png_structp png, png_uint_32 /*row*/, int /*pass*/) {
  CheckLimits(png, static_cast<PngRead*>(png_get_io_ptr(png)));
}

template <class Context>
void OnError(png_structp png, png_const_charp message) {
  auto* context = static_cast<Context*>(png_get_error_ptr(png));
  // The first message is kept, since it names the cause. libpng requires that an error handler
  // does not return, hence the jump.
  if (context->error[0] == 0)
    std::snprintf(context->error, sizeof context->error, "%s", message ? message : "libpng error");
  png_longjmp(png, 1);
}

// Dropping warnings lets the work go on after them; with no handler given, libpng would print them
// to stderr.
void OnWarning(png_structp, png_const_charp) {}

/// Allocates through `read->pixels`, so a failure frees nothing by hand. False with read->error set.
bool ReadPng(PngRead* read) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, read, &OnError<PngRead>, &OnWarning);
  if (!png) {
    std::snprintf(read->error, sizeof read->error, "libpng could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(read->error, sizeof read->error, "libpng could not start");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, read, &ReadFromMemory);
  png_set_read_status_fn(png, &OnRow);
  // Sizes are checked below, with our own message; libpng only bounds the ancillary chunks, which
  // are skipped besides: all of them (known or not) but tRNS, which the pixels need.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_chunk_cache_max(png, 1000);
  png_set_chunk_malloc_max(png, std::size_t{8} << 20);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  read->width = width;
  read->height = height;
  if (!PictureSizeAllowed(width, height)) {
    read->tooLarge = true;
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }

  // Every kind of PNG becomes 8-bit RGBA.
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const png_size_t fileRowBytes = png_get_rowbytes(png, info);  // before the transforms
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4)
    png_error(png, "unexpected row layout");
  // Input pieces of about a thousandth of the pixels (deflate's largest ratio is 1032:1), so that a
  // piece libpng holds past the rows inflates to about the pixels' size at most.
  const std::size_t piece =
      std::clamp<std::size_t>(static_cast<std::size_t>(width) * height * 4 / 1024, 64, PNG_ZBUF_SIZE);
  png_set_compression_buffer_size(png, piece);

  const auto grow = [](void* context) {
    auto* r = static_cast<PngRead*>(context);
    r->pixels->resize(static_cast<std::size_t>(r->width) * static_cast<std::size_t>(r->height) * 4);
    r->rows->resize(static_cast<std::size_t>(r->height));
  };
  if (!MadeRoom(grow, read)) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < height; ++y)
    (*read->rows)[y] = read->pixels->data() + static_cast<std::size_t>(y) * width * 4;
  // What png_read_image does, with a mark before the last row: libpng ends the image data in its read.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      if (pass == passes - 1 && y == height - 1) {
        read->lastRow = true;
        read->imageDataLeft = fileRowBytes + 1 + 2 * piece + kImageDataSlack;
      }
      png_read_row(png, (*read->rows)[y], nullptr);
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

struct PngWrite {
  const PixelRows* rows = nullptr;
  std::vector<std::uint8_t>* out = nullptr;
  std::vector<png_bytep>* rowPointers = nullptr;
  char error[256] = {0};
};

// libpng hands the file over in pieces, and appending them in call order builds it. A failure part
// way leaves a partial file in out, which EncodePng clears.
void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* write = static_cast<PngWrite*>(png_get_io_ptr(png));
  write->out->insert(write->out->end(), data, data + length);
}

// Nothing is buffered outside the vector. The function must still be passed, as libpng's default
// flush would treat the io pointer as a FILE.
void Flush(png_structp) {}

bool WritePng(PngWrite* write) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, write, &OnError<PngWrite>, &OnWarning);
  if (!png) {
    std::snprintf(write->error, sizeof write->error, "libpng could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(write->error, sizeof write->error, "libpng could not start");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const PixelRows& rows = *write->rows;
  png_set_write_fn(png, write, &WriteToMemory, &Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width), static_cast<png_uint_32>(rows.height), 8,
               rows.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, write->rowPointers->data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

DecodedPicture DecodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  DecodedPicture result;
  std::vector<std::uint8_t> pixels;
  std::vector<png_bytep> rows;
  const DecodeWatch watch(limits);
  PngRead read{.input = bytes, .watch = &watch, .pixels = &pixels, .rows = &rows};
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    result.error = "not a PNG file";
  } else if (!ReadPng(&read)) {
    result.error = read.tooLarge  ? PictureTooLarge(read.width, read.height)
                   : read.stopped ? std::string(read.error)
                                  : std::string("corrupt PNG: ") + read.error;
  } else {
    result.picture = {static_cast<int>(read.width), static_cast<int>(read.height), std::move(pixels)};
  }
  return result;
}

EncodedPicture EncodePng(const PixelRows& rows) {
  EncodedPicture result;
  // The signs are checked before the casts, so a negative side cannot turn into a huge size. A 2x2
  // RGB picture must come with exactly 12 bytes.
  const bool shaped =
      rows.width > 0 && rows.height > 0 && (rows.channels == 3 || rows.channels == 4) &&
      rows.pixels.size() == static_cast<std::size_t>(rows.width) * rows.height * rows.channels;
  if (!shaped) {
    result.error = "cannot encode a picture of " + std::to_string(rows.width) + "x" +
                   std::to_string(rows.height) + " pixels from " + std::to_string(rows.pixels.size()) +
                   " bytes";
    return result;
  }
  std::vector<png_bytep> pointers(static_cast<std::size_t>(rows.height));
  const std::size_t stride = static_cast<std::size_t>(rows.width) * rows.channels;
  // libpng's row type is not const, but writing only reads the rows, so the caller's pixels stay
  // unchanged.
  for (int y = 0; y < rows.height; ++y)
    pointers[static_cast<std::size_t>(y)] = const_cast<png_bytep>(rows.pixels.data() + y * stride);
  PngWrite write{.rows = &rows, .out = &result.bytes, .rowPointers = &pointers};
  if (!WritePng(&write)) {
    result.bytes.clear();
    result.error = std::string("PNG encoding failed: ") + write.error;
  }
  return result;
}

}  // namespace platform
