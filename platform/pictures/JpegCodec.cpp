// JPEG through libjpeg-turbo. Its errors arrive by longjmp from the error manager, so the decoding
// function keeps only plain locals and writes into a context the caller owns (see PngCodec.cpp).
// Warnings that mean the data is damaged (a premature end, a corrupt entropy segment) are errors here:
// a picture is shown whole or not at all. Stray bytes between markers stay a tolerated warning; many
// cameras write them.
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

#include "platform/pictures/DecodeWatch.h"
#include "platform/pictures/PictureCodec.h"

namespace platform {

namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {0};
  bool stopped = false;  // by the limits, not by the file
};

[[noreturn]] void Fail(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<JpegError*>(cinfo->err);
  if (error->message[0] == 0) (*cinfo->err->format_message)(cinfo, error->message);
  std::longjmp(error->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  if (cinfo->err->msg_code == JWRN_EXTRANEOUS_DATA) return;
  Fail(cinfo);
}

/// libjpeg calls it at every scanline and every pass over the input: where the scans are counted and
/// the decoding's limits are checked.
struct JpegProgress {
  jpeg_progress_mgr mgr;
  const DecodeWatch* watch;
};

void OnProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto* error = reinterpret_cast<JpegError*>(cinfo->err);
  if (d->progressive_mode && d->input_scan_number > kMaxJpegScans) {
    std::snprintf(error->message, sizeof error->message, "more than %d progressive scans", kMaxJpegScans);
    std::longjmp(error->jump, 1);
  }
  if (const char* why = reinterpret_cast<JpegProgress*>(cinfo->progress)->watch->Stop()) {
    std::snprintf(error->message, sizeof error->message, "%s", why);
    error->stopped = true;
    std::longjmp(error->jump, 1);
  }
}

struct JpegRead {
  std::span<const std::uint8_t> input;
  long long width = 0;
  long long height = 0;
  bool tooLarge = false;
  char error[JMSG_LENGTH_MAX] = {0};
  std::vector<std::uint8_t>* pixels = nullptr;  // RGBA, top row first
};

bool ReadJpeg(JpegRead* read, jpeg_decompress_struct* cinfo, JpegError* error, JpegProgress* progress) {
  cinfo->err = jpeg_std_error(&error->mgr);
  error->mgr.error_exit = &Fail;
  error->mgr.emit_message = &OnMessage;
  if (setjmp(error->jump)) {
    std::snprintf(read->error, sizeof read->error, "%s", error->message);
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  jpeg_create_decompress(cinfo);
  progress->mgr.progress_monitor = &OnProgress;
  cinfo->progress = &progress->mgr;
  cinfo->mem->max_memory_to_use = 256L << 20;
  jpeg_mem_src(cinfo, read->input.data(), static_cast<unsigned long>(read->input.size()));
  jpeg_read_header(cinfo, TRUE);
  read->width = cinfo->image_width;
  read->height = cinfo->image_height;
  if (!PictureSizeAllowed(read->width, read->height)) {
    read->tooLarge = true;
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(cinfo);
  const std::size_t width = cinfo->output_width, height = cinfo->output_height;
  if (cinfo->output_components != 4 || width != static_cast<std::size_t>(read->width) ||
      height != static_cast<std::size_t>(read->height))
    ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);

  const auto grow = [](void* context) {
    auto* r = static_cast<JpegRead*>(context);
    r->pixels->resize(static_cast<std::size_t>(r->width * r->height * 4));
  };
  if (!MadeRoom(grow, read)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = read->pixels->data() + static_cast<std::size_t>(cinfo->output_scanline) * width * 4;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  if (cmyk) {
    // Adobe writes CMYK inverted (0 = full ink), which is what nearly every CMYK JPEG holds.
    const bool inverted = cinfo->saw_Adobe_marker;
    for (std::size_t i = 0; i < read->pixels->size(); i += 4) {
      std::uint8_t* p = read->pixels->data() + i;
      int c = p[0], m = p[1], y = p[2], k = p[3];
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      p[0] = static_cast<std::uint8_t>(c * k / 255);
      p[1] = static_cast<std::uint8_t>(m * k / 255);
      p[2] = static_cast<std::uint8_t>(y * k / 255);
      p[3] = 255;
    }
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  return true;
}

}  // namespace

DecodedPicture DecodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  DecodedPicture result;
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) {
    result.error = "not a JPEG file";
    return result;
  }
  std::vector<std::uint8_t> pixels;
  JpegRead read{.input = bytes, .pixels = &pixels};
  jpeg_decompress_struct cinfo{};
  JpegError error{};
  const DecodeWatch watch(limits);
  JpegProgress progress{.mgr = {}, .watch = &watch};
  if (!ReadJpeg(&read, &cinfo, &error, &progress)) {
    result.error = read.tooLarge   ? PictureTooLarge(read.width, read.height)
                   : error.stopped ? std::string(read.error)
                                   : std::string("corrupt JPEG: ") + read.error;
    return result;
  }
  result.picture = {static_cast<int>(read.width), static_cast<int>(read.height), std::move(pixels)};
  return result;
}

}  // namespace platform
