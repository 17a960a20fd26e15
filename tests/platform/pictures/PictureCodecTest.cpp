// The decoders of outside pictures against damaged and hostile files made here: every prefix of a
// good file, headers that claim huge sizes, broken chunks and tables. A refusal is an error text and
// an empty picture, never a crash or a half picture (the sanitized build reads every byte).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/pictures/PictureCodec.h"
#include "support/PictureFiles.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

/// A w x h RGBA picture, top row first, with a distinct pixel at the top-left corner.
Bytes Pattern(int w, int h, int channels) {
  Bytes px(static_cast<std::size_t>(w) * h * channels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * channels];
      p[0] = static_cast<std::uint8_t>(x * 10);
      if (channels < 3) continue;
      p[1] = static_cast<std::uint8_t>(y * 20);
      p[2] = 200;
      if (channels == 4) p[3] = static_cast<std::uint8_t>(100 + x);
    }
  return px;
}

Bytes Png(int w, int h, int channels = 4) {
  const Bytes px = Pattern(w, h, channels);
  platform::EncodedPicture png = platform::EncodePng({w, h, channels, px});
  EXPECT_TRUE(png.ok()) << png.error;
  return png.bytes;
}

Bytes Jpeg(int w, int h, bool grey = false, bool progressive = false) {
  const int channels = grey ? 1 : 3;
  return testsupport::EncodeJpeg(w, h, channels, Pattern(w, h, channels), progressive);
}

void PutBig32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

Bytes PngClaiming(std::uint32_t w, std::uint32_t h) {
  return testsupport::PngClaimingSize(Png(4, 4), w, h);
}

/// A good JPEG whose frame header (SOF) claims another size.
Bytes JpegClaiming(int w, int h) {
  Bytes b = Jpeg(16, 16);
  for (std::size_t i = 2; i + 9 < b.size(); ++i) {
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
      b[i + 5] = static_cast<std::uint8_t>(h >> 8);
      b[i + 6] = static_cast<std::uint8_t>(h);
      b[i + 7] = static_cast<std::uint8_t>(w >> 8);
      b[i + 8] = static_cast<std::uint8_t>(w);
      return b;
    }
  }
  ADD_FAILURE() << "no frame header";
  return b;
}

/// The offset of the first byte after the marker (FF code) and its length field.
std::size_t AfterMarker(const Bytes& b, std::uint8_t code) {
  for (std::size_t i = 2; i + 4 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == code) return i + 4;
  ADD_FAILURE() << "no marker " << int(code);
  return 0;
}

Bytes Cut(Bytes b, std::size_t keep) {
  b.resize(keep);
  return b;
}

TEST(PictureCodec, GoodPicturesOfEveryKindDecodeToRgbaTopRowFirst) {
  const platform::DecodedPicture rgba = platform::DecodePicture(Png(5, 3, 4));
  ASSERT_TRUE(rgba.ok()) << rgba.error;
  EXPECT_EQ(rgba.picture.width, 5);
  EXPECT_EQ(rgba.picture.height, 3);
  EXPECT_EQ(rgba.picture.rgba, Pattern(5, 3, 4)) << "PNG is lossless and keeps the row order";

  const platform::DecodedPicture rgb = platform::DecodePicture(Png(2, 2, 3));
  ASSERT_TRUE(rgb.ok()) << rgb.error;
  EXPECT_EQ(rgb.picture.rgba[3], 255) << "a picture without alpha is opaque";
  EXPECT_EQ(rgb.picture.rgba[4 * 3 + 1], 20) << "the lower-right pixel keeps its green";

  struct JpegCase {
    const char* name;
    Bytes file;
  } jpegs[] = {
      {"baseline", Jpeg(24, 16)}, {"grey", Jpeg(24, 16, true)}, {"progressive", Jpeg(24, 16, false, true)}};
  for (const JpegCase& c : jpegs) {
    const platform::DecodedPicture d = platform::DecodePicture(c.file);
    ASSERT_TRUE(d.ok()) << c.name << ": " << d.error;
    EXPECT_EQ(d.picture.width, 24) << c.name;
    EXPECT_EQ(d.picture.height, 16) << c.name;
    ASSERT_EQ(d.picture.rgba.size(), 24u * 16 * 4) << c.name;
    // The bottom-right pixel: red (or grey) 230 in a lossy file, opaque.
    const std::uint8_t* p = &d.picture.rgba[(15 * 24 + 23) * 4];
    EXPECT_NEAR(p[0], 230, 12) << c.name;
    EXPECT_EQ(p[3], 255) << c.name;
  }
}

TEST(PictureCodec, CmykJpegsBecomeRgb) {
  // Left half no ink at all, right half full cyan only (Adobe CMYK: 255 is no ink).
  Bytes cmyk;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      cmyk.insert(cmyk.end(), {static_cast<std::uint8_t>(x < 8 ? 255 : 0), 255, 255, 255});
  const platform::DecodedPicture d = platform::DecodePicture(testsupport::EncodeJpeg(16, 8, 4, cmyk));
  ASSERT_TRUE(d.ok()) << d.error;
  const std::uint8_t* white = &d.picture.rgba[(4 * 16 + 2) * 4];
  const std::uint8_t* cyan = &d.picture.rgba[(4 * 16 + 13) * 4];
  EXPECT_NEAR(white[0], 255, 10);
  EXPECT_NEAR(white[2], 255, 10);
  EXPECT_NEAR(cyan[0], 0, 10);
  EXPECT_NEAR(cyan[1], 255, 10);
  EXPECT_EQ(cyan[3], 255);
}

TEST(PictureCodec, AProgressiveJpegOfTooManyScansIsRefused) {
  const Bytes px = Pattern(16, 16, 3);
  const std::vector<jpeg_scan_info> fewer = testsupport::ManyScans(2), more = testsupport::ManyScans(3);
  ASSERT_LT(fewer.size(), static_cast<std::size_t>(platform::kMaxJpegScans));
  ASSERT_GT(more.size(), static_cast<std::size_t>(platform::kMaxJpegScans));
  const platform::DecodedPicture allowed =
      platform::DecodePicture(testsupport::EncodeJpeg(16, 16, 3, px, true, 95, &fewer));
  EXPECT_TRUE(allowed.ok()) << fewer.size() << " scans: " << allowed.error;
  const platform::DecodedPicture refused =
      platform::DecodePicture(testsupport::EncodeJpeg(16, 16, 3, px, true, 95, &more));
  EXPECT_EQ(refused.error, "corrupt JPEG: more than 500 progressive scans");
}

TEST(PictureCodec, EveryPrefixOfAGoodFileIsRefused) {
  for (const Bytes& file : {Png(7, 5), Jpeg(20, 12), Jpeg(20, 12, false, true)}) {
    ASSERT_TRUE(platform::DecodePicture(file).ok());
    for (std::size_t keep = 0; keep < file.size(); ++keep) {
      const platform::DecodedPicture d = platform::DecodePicture(Cut(file, keep));
      ASSERT_FALSE(d.ok()) << "a file cut to " << keep << " of " << file.size() << " bytes decoded";
      EXPECT_TRUE(d.picture.rgba.empty());
    }
  }
}

TEST(PictureCodec, HostileAndDamagedFilesAreRefusedWithTheirReason) {
  Bytes pngBadCrc = Png(4, 4);
  const std::string text(pngBadCrc.begin(), pngBadCrc.end());
  const std::size_t idat = text.find("IDAT");
  const std::size_t idatLength = (std::size_t{pngBadCrc[idat - 2]} << 8) | pngBadCrc[idat - 1];
  pngBadCrc[idat + 4 + idatLength] ^= 0x55;  // the chunk's CRC, so only the check fails
  Bytes pngBadIhdr = Png(4, 4);
  pngBadIhdr[24] = 3;  // bit depth 3 does not exist
  PutBig32(pngBadIhdr, 29, testsupport::PngCrc(&pngBadIhdr[12], 17));
  Bytes jpegNoTables = Jpeg(16, 16);
  jpegNoTables[AfterMarker(jpegNoTables, 0xDB)] = 0x0F;  // quantisation table 15: no such slot
  Bytes jpegBadHuffman = Jpeg(16, 16);
  const std::size_t dht = AfterMarker(jpegBadHuffman, 0xC4);
  for (int i = 1; i <= 16; ++i) jpegBadHuffman[dht + i] = 0xFF;  // more codes than the table holds
  Bytes jpegBadFrameLength = Jpeg(16, 16);
  jpegBadFrameLength[AfterMarker(jpegBadFrameLength, 0xC0) + 5] =
      14;  // 14 components in a 3-component header

  struct Case {
    const char* name;
    Bytes file;
    std::string error;  // the start of the expected error
  } cases[] = {
      {"empty", {}, "no picture data"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a PNG or JPEG picture"},
      {"PNG claiming 5000x6000", PngClaiming(5000, 6000), "picture too large: 5000\u00D76000"},
      {"PNG one pixel past the side", PngClaiming(8193, 1), "picture too large: 8193\u00D71"},
      {"PNG one row past 64 MiB", PngClaiming(4096, 4097), "picture too large: 4096\u00D74097"},
      {"PNG claiming 2^31-1 a side", PngClaiming(0x7FFFFFFF, 0x7FFFFFFF), "picture too large"},
      {"PNG claiming 0 wide", PngClaiming(0, 4), "corrupt PNG"},
      {"PNG at 64 MiB exactly, with 4x4 of data", PngClaiming(8192, 2048), "corrupt PNG"},
      {"PNG with a broken CRC", pngBadCrc, "corrupt PNG: IDAT: CRC error"},
      {"PNG with bit depth 3", pngBadIhdr, "corrupt PNG"},
      {"JPEG claiming 9000x8", JpegClaiming(9000, 8), "picture too large: 9000\u00D78"},
      {"JPEG one row past 64 MiB", JpegClaiming(4096, 4097), "picture too large: 4096\u00D74097"},
      {"JPEG claiming 0 high", JpegClaiming(16, 0), "corrupt JPEG"},
      {"JPEG at 64 MiB exactly, with 16x16 of data", JpegClaiming(4096, 4096), "corrupt JPEG"},
      {"JPEG naming a missing table", jpegNoTables, "corrupt JPEG"},
      {"JPEG with a bogus Huffman table", jpegBadHuffman, "corrupt JPEG"},
      {"JPEG whose frame header is too short", jpegBadFrameLength, "corrupt JPEG"},
  };
  for (const Case& c : cases) {
    const platform::DecodedPicture d = platform::DecodePicture(c.file);
    EXPECT_EQ(d.error.rfind(c.error, 0), 0u) << c.name << ": " << d.error;
    EXPECT_TRUE(d.picture.rgba.empty()) << c.name;
    EXPECT_EQ(d.error.find('\n'), std::string::npos) << c.name;
  }
}

TEST(PictureCodec, EncodingRefusesPixelsThatDoNotMatchTheSize) {
  const Bytes px = Pattern(3, 3, 4);
  EXPECT_FALSE(platform::EncodePng({3, 4, 4, px}).ok());
  EXPECT_FALSE(platform::EncodePng({0, 0, 4, {}}).ok());
  EXPECT_FALSE(platform::EncodePng({3, 3, 2, px}).ok());
  const platform::EncodedPicture png = platform::EncodePng({3, 3, 4, px});
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(platform::LibPictureCodec().Decode(png.bytes).picture.rgba, px);
}

// ---------------------------------------------------------------------------------------------
// Bombs: small files that inflate to gigabytes, made here from zlib's raw deflate blocks.

/// A PNG file of chunks (type, data), each with its length and CRC, after the signature.
Bytes PngOf(const std::vector<std::pair<std::string, Bytes>>& chunks) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const auto& [type, data] : chunks) {
    const std::size_t at = png.size();
    png.resize(at + 4);
    PutBig32(png, at, static_cast<std::uint32_t>(data.size()));
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    const std::uint32_t crc = testsupport::PngCrc(&png[at + 4], 4 + data.size());
    png.resize(png.size() + 4);
    PutBig32(png, png.size() - 4, crc);
  }
  return png;
}

/// IHDR of a w x h 8-bit RGBA picture.
Bytes RgbaHeader(std::uint32_t w, std::uint32_t h) {
  Bytes ihdr(13);
  PutBig32(ihdr, 0, w);
  PutBig32(ihdr, 4, h);
  ihdr[8] = 8;
  ihdr[9] = 6;
  return ihdr;
}

/// A zlib stream of `head`, then `zeroMiB` MiB of zeros, in about 1 KiB a MiB: the zeros are one
/// raw deflate block of 1 MiB copied from the window, repeated (each starts on a byte after a flush).
Bytes ZlibBomb(const Bytes& head, std::size_t zeroMiB) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out = {0x78, 0xDA};
  const auto run = [&](const Bytes& in, int flush) {
    Bytes buffer(in.size() + 65536);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    EXPECT_NE(deflate(&z, flush), Z_STREAM_ERROR);
    buffer.resize(buffer.size() - z.avail_out);
    return buffer;
  };
  const Bytes window(32768, 0), mebibyte(std::size_t{1} << 20, 0);
  Bytes first = head;
  first.insert(first.end(), window.begin(), window.end());
  const Bytes start = run(first, Z_SYNC_FLUSH);
  const Bytes block = run(mebibyte, Z_SYNC_FLUSH);
  const Bytes end = run({}, Z_FINISH);
  deflateEnd(&z);
  out.insert(out.end(), start.begin(), start.end());
  uLong adler = adler32(adler32(0, nullptr, 0), first.data(), static_cast<uInt>(first.size()));
  const uLong adlerMiB = adler32(adler32(0, nullptr, 0), mebibyte.data(), static_cast<uInt>(mebibyte.size()));
  for (std::size_t i = 0; i < zeroMiB; ++i) {
    out.insert(out.end(), block.begin(), block.end());
    adler = adler32_combine(adler, adlerMiB, static_cast<z_off_t>(mebibyte.size()));
  }
  out.insert(out.end(), end.begin(), end.end());
  out.resize(out.size() + 4);
  PutBig32(out, out.size() - 4, static_cast<std::uint32_t>(adler));
  return out;
}

/// The one row of a 1x1 RGBA picture: no filter, then its pixel.
const Bytes kOnePixelRow = {0, 10, 20, 30, 255};

/// The peak resident memory of this process, in MiB.
long PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

TEST(PictureBombs, TextChunksAreSkippedUnreadWhatEverTheyInflateTo) {
  // One pixel and 999 compressed text chunks of 1 MiB each, zTXt and iTXt by turns: a 1 MiB file
  // that would hold a GiB of text.
  const Bytes text = ZlibBomb({}, 1);
  Bytes ztxt = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  ztxt.insert(ztxt.end(), text.begin(), text.end());
  Bytes itxt = {'X', 'M', 'L', 0, 1, 0, 0, 0};  // compressed, no language, no translated keyword
  itxt.insert(itxt.end(), text.begin(), text.end());
  std::vector<std::pair<std::string, Bytes>> chunks = {{"IHDR", RgbaHeader(1, 1)}};
  for (int i = 0; i < 999; ++i) chunks.emplace_back(i % 2 ? "iTXt" : "zTXt", i % 2 ? itxt : ztxt);
  chunks.emplace_back("IDAT", ZlibBomb(kOnePixelRow, 0));
  chunks.emplace_back("tEXt", Bytes{'T', 'i', 't', 'l', 'e', 0, 'x'});  // after the image data too
  chunks.emplace_back("IEND", Bytes{});
  const Bytes file = PngOf(chunks);

  const long before = PeakMiB();
  const platform::DecodedPicture d = platform::DecodePicture(file);
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(d.picture.rgba, (Bytes{10, 20, 30, 255}));
  EXPECT_LT(PeakMiB() - before, 64) << "the text was inflated";
}

TEST(PictureBombs, ImageDataThatGoesOnPastItsRowsIsRefusedUninflated) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> chunks;
  };
  // 1x1 pictures whose image data inflates to 4 GiB past their one row: in one chunk, in 64 KiB ones.
  const Bytes bomb = ZlibBomb(kOnePixelRow, 4096);
  std::vector<std::pair<std::string, Bytes>> split = {{"IHDR", RgbaHeader(1, 1)}};
  for (std::size_t at = 0; at < bomb.size(); at += 65536)
    split.emplace_back("IDAT",
                       Bytes(bomb.begin() + static_cast<std::ptrdiff_t>(at),
                             bomb.begin() + static_cast<std::ptrdiff_t>(std::min(bomb.size(), at + 65536))));
  split.emplace_back("IEND", Bytes{});
  const Case cases[] = {
      {"one chunk", {{"IHDR", RgbaHeader(1, 1)}, {"IDAT", bomb}, {"IEND", {}}}},
      {"64 KiB chunks", split},
  };
  for (const Case& c : cases) {
    const platform::DecodedPicture d = platform::DecodePicture(PngOf(c.chunks));
    EXPECT_EQ(d.error, "corrupt PNG: the image data goes on past its rows") << c.name;
    EXPECT_TRUE(d.picture.rgba.empty()) << c.name;
  }

  // A stream whose end and checksum come in a chunk of their own is whole, not a bomb.
  const Bytes whole = ZlibBomb(kOnePixelRow, 0);
  const Bytes tail(whole.end() - 6, whole.end());
  const platform::DecodedPicture d =
      platform::DecodePicture(PngOf({{"IHDR", RgbaHeader(1, 1)},
                                     {"IDAT", Bytes(whole.begin(), whole.end() - 6)},
                                     {"IDAT", tail},
                                     {"IEND", {}}}));
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(d.picture.rgba, (Bytes{10, 20, 30, 255}));
}

TEST(PictureBombs, AncillaryChunksAreSkippedAndTransparencyIsStillRead) {
  // A 2x1 palette picture with a transparent first entry, among chunks the decoder skips.
  Bytes ihdr = RgbaHeader(2, 1);
  ihdr[9] = 3;  // palette
  const Bytes rows = {0, 0, 1};
  const Bytes file = PngOf({{"IHDR", ihdr},
                            {"gAMA", {0, 0, 0xB1, 0x8F}},
                            {"iCCP", {'p', 0, 0, 0x78, 0x9C, 0xFF}},  // a broken profile, never read
                            {"PLTE", {1, 2, 3, 4, 5, 6}},
                            {"tRNS", {0}},
                            {"prVt", {1, 2, 3}},  // a private chunk
                            {"IDAT", ZlibBomb(rows, 0)},
                            {"tIME", {7, 0xE3, 1, 4, 12, 0, 0}},
                            {"IEND", {}}});
  const platform::DecodedPicture d = platform::DecodePicture(file);
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(d.picture.rgba, (Bytes{1, 2, 3, 0, 4, 5, 6, 255}));
}

TEST(PictureBombs, AnInterlacedPictureIsReadPassByPassToItsLastRow) {
  // Adam7: seven passes over a 13x11 picture, each of its rows led by a filter byte.
  constexpr int kW = 13, kH = 11;
  const Bytes px = Pattern(kW, kH, 4);
  const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  Bytes raw;
  for (const auto& [x0, y0, dx, dy] : passes) {
    if (x0 >= kW || y0 >= kH) continue;
    for (int y = y0; y < kH; y += dy) {
      raw.push_back(0);
      for (int x = x0; x < kW; x += dx) {
        const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * kW + x) * 4];
        raw.insert(raw.end(), p, p + 4);
      }
    }
  }
  Bytes ihdr = RgbaHeader(kW, kH);
  ihdr[12] = 1;  // Adam7
  const platform::DecodedPicture d =
      platform::DecodePicture(PngOf({{"IHDR", ihdr}, {"IDAT", ZlibBomb(raw, 0)}, {"IEND", {}}}));
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(d.picture.rgba, px);
}

TEST(PictureLimits, ADecodingStopsWhenCancelledOrPastItsTime) {
  const Bytes files[] = {Png(64, 64), Jpeg(64, 64), Jpeg(64, 64, false, true)};
  std::atomic<bool> cancelled{true};
  for (const Bytes& file : files) {
    ASSERT_TRUE(platform::DecodePicture(file).ok());
    const platform::DecodedPicture late = platform::DecodePicture(file, {.seconds = 0});
    EXPECT_EQ(late.error, "picture decoding took longer than 0 s");
    EXPECT_TRUE(late.picture.rgba.empty());
    const platform::DecodedPicture stopped = platform::DecodePicture(file, {.cancelled = &cancelled});
    EXPECT_EQ(stopped.error, "picture decoding cancelled");
    EXPECT_TRUE(stopped.picture.rgba.empty());
  }
}

}  // namespace
