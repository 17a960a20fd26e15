// Music kept in the data directory and played from there: the file's checks, the streamed samples
// against the chunk held in memory, and the device's choice between the two.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "backends/sdl/ChannelMixer.h"
#include "backends/sdl/MusicFile.h"
#include "backends/sdl/MusicStream.h"
#include "backends/sdl/SdlAudioDevice.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "support/PlatformTestSupport.h"
#include "support/TempDirectory.h"

namespace {

using backends::sdl::ChannelMixer;
using backends::sdl::MusicFile;
using backends::sdl::MusicStream;
using backends::sdl::SdlAudioDevice;
using engine::AudioClip;
using testsupport::TempDirectory;

// Signed 16-bit samples of a sweep under noise, loud enough that two channels clamp now and then.
std::vector<std::uint8_t> Pcm(std::size_t samples, std::uint32_t seed) {
  // `samples` counts single 16-bit samples, not frames, so a stereo caller multiplies by its
  // channels first. Pcm(5000, 4) returns 10000 bytes.
  std::vector<std::uint8_t> pcm(samples * 2);
  std::uint32_t noise = seed;
  for (std::size_t i = 0; i < samples; ++i) {
    // Unsigned arithmetic wraps, so the same seed gives the same bytes in each run and a failing
    // comparison can be repeated.
    noise = noise * 1664525u + 1013904223u;
    const double t = static_cast<double>(i) / 44100.0;
    // The shifted noise lies in 0..4095 and is centred to -2048..2047, so with the sine's peak of
    // 20000 a sample stays within ±22048 and fits 16 bits. Two such channels can add up to 44096,
    // past the limit of 32767, which brings the mixer's clamping into the comparison.
    const auto s = static_cast<std::int16_t>(20000 * std::sin(2 * M_PI * (180 + 300 * t) * t) +
                                             static_cast<double>(noise >> 20) - 2048);
    std::memcpy(&pcm[2 * i], &s, 2);
  }
  return pcm;
}

// A file that cannot be opened gives an empty vector rather than an error, so a caller that goes
// on to index the bytes has to check for that first.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opening for writing follows a symbolic link and empties what it finds there. A test that has put
// a link at this path must remove it first, or the bytes land in the link's target.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(MusicStream, PlaysTheSamplesOfTheChunkHeldInMemoryOverSeveralLoops) {
  struct Case {
    bool mono;
    int outputChannels;
    bool loop;
  } cases[] = {{true, 2, true}, {false, 2, true}, {true, 1, true}, {true, 2, false}, {false, 2, false}};
  // Two mixers get the same one-shot and the same music, one from memory and one through the ring,
  // and have to produce identical bytes. The cases cover mono spread over two outputs, music with
  // as many channels as the output, and music that ends instead of looping.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.mono ? "mono" : "stereo") << " into " << c.outputChannels
                                    << " channels, " << (c.loop ? "looping" : "once"));
    TempDirectory dir;
    const std::size_t frames = 10007;  // no buffer size divides it: loops end inside buffers
    // Samples in one frame of the music as stored: mono music keeps one, whatever the output has,
    // and the mixer is told so through `c.mono`. The one-shot has no such flag and is made in the
    // output's channels.
    const std::size_t width = c.mono ? 1 : static_cast<std::size_t>(c.outputChannels);
    const std::vector<std::uint8_t> music = Pcm(frames * width, 1), shot = Pcm(3000 * c.outputChannels, 2);
    std::string error;
    ASSERT_TRUE(MusicFile::Write(dir.Path() / "music.pcm", "key", music, error)) << error;
    // The size is in bytes: 2048 frames of mono music but 1024 of stereo, which is just the
    // largest buffer mixed below. A larger buffer would starve the stereo cases even with a refill
    // after each mix.
    MusicStream stream(4096);  // far smaller than the loop: the ring wraps many times
    ASSERT_EQ(stream.Open(dir.Path() / "music.pcm", "key", music.size(), error), MusicFile::State::Open)
        << error;
    stream.SetLoop(c.loop);
    // The ring has to hold samples before the first Mix. Without this call the first buffer would
    // find it empty and count as starved.
    stream.Fill();

    // The same music and a loud one-shot over it, from memory and from the file.
    ChannelMixer memory(2, c.outputChannels), streamed(2, c.outputChannels);
    for (ChannelMixer* m : {&memory, &streamed}) {
      m->SetVolume(0, 100);
      m->Play(1, shot, false, 0);
    }
    memory.Play(0, music, c.loop, 0, c.mono);
    streamed.PlayStream(0, stream.ring(), 0, c.mono);
    // This is the size of an output frame, not of a stored one: mono music into two channels is
    // read 2 bytes a frame and mixed 4 bytes a frame.
    const std::size_t frameBytes = 2 * static_cast<std::size_t>(c.outputChannels);
    bool same = true;
    std::size_t mixed = 0;
    // Eight rounds of 1024 + 1000 + 333 + 1024 frames make 27048 frames against a loop of 10007.
    // The uneven sizes move the point where a buffer meets the ring's end and the music's end, so
    // the split copies are tried at changing offsets.
    for (std::size_t buffer : {1024u, 1000u, 333u, 1024u}) {
      for (int i = 0; i < 8; ++i) {  // 2.7 loops in all
        std::vector<std::uint8_t> a(buffer * frameBytes), b(buffer * frameBytes);
        memory.Mix(a.data(), a.size());
        streamed.Mix(b.data(), b.size());
        // The result is gathered in one flag, so a mismatch fails once at the end instead of
        // printing thousands of bytes for each buffer.
        same = same && a == b;
        stream.Fill();  // between two buffers, as the streaming thread does
        mixed += buffer;
      }
    }
    EXPECT_GT(mixed, 2 * frames);
    EXPECT_TRUE(same);
    // After 27048 frames, music played once has long passed its 10007 and its channel must have
    // stopped, while looping music goes on. The starved count of zero also holds for music played
    // once, so the silence after its end is not taken for a file that fell behind.
    EXPECT_EQ(streamed.Playing(0), c.loop);
    EXPECT_EQ(memory.Playing(0), c.loop);
    EXPECT_EQ(stream.ring().starved(), 0u);
  }
}

TEST(MusicStream, AFileThatFallsBehindStarvesTheBufferWithSilenceAndNeverGarbles) {
  TempDirectory dir;
  const std::vector<std::uint8_t> music = Pcm(8192, 3);
  std::string error;
  ASSERT_TRUE(MusicFile::Write(dir.Path() / "m.pcm", "k", music, error)) << error;
  MusicStream stream(2048);  // 1024 mono samples
  ASSERT_EQ(stream.Open(dir.Path() / "m.pcm", "k", music.size(), error), MusicFile::State::Open);
  stream.SetLoop(true);
  stream.Fill();
  // No volume is set, and the output is still expected to match the file's bytes exactly, so a new
  // channel has to start at full volume.
  ChannelMixer mixer(1, 1);
  mixer.PlayStream(0, stream.ring(), 0, true);
  std::vector<std::uint8_t> out(4096);  // twice what the ring holds
  mixer.Mix(out.data(), out.size());
  // The ring's 2048 bytes come out first and the other half of the buffer is zeros. The whole
  // shortfall counts as one starved buffer, and the channel keeps playing, since an empty ring is
  // not the end of the music.
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 2048, music.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + 2048, out.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(stream.ring().starved(), 1u);
  EXPECT_TRUE(mixer.Playing(0));
  // It goes on where it was: the music comes late, never with a gap in it.
  stream.Fill();
  // The comparison starts at byte 2048 of the music, right after what was heard before the
  // silence: the 2048 silent bytes did not move the reading position.
  mixer.Mix(out.data(), 2048);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 2048, music.begin() + 2048));
}

TEST(MusicFile, AWrongTruncatedOrDamagedFileIsRejected) {
  TempDirectory dir;
  const std::filesystem::path path = dir.Path() / "music.pcm";
  const std::vector<std::uint8_t> pcm = Pcm(5000, 4);
  std::string error;
  ASSERT_TRUE(MusicFile::Write(path, "music 1; 44100 Hz", pcm, error)) << error;
  const std::vector<std::uint8_t> good = ReadBytes(path);
  // The header is 49 bytes: 8 of signature, 4 of layout version, 4 of key length, the 17
  // characters of the key, 8 for the PCM's length and 8 more. With 10000 bytes of samples the file
  // has 10049. A change of layout has to change this sum and the offsets edited below.
  ASSERT_EQ(good.size(), pcm.size() + 8 + 4 + 4 + 17 + 8 + 8);
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), good.end() - static_cast<std::ptrdiff_t>(pcm.size())));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "music.pcm.tmp"));

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string key;
    const char* reason;
  };
  std::vector<std::uint8_t> flipped = good, cutHeader(good.begin(), good.begin() + 20), longer = good;
  // Byte 8815 of 10049 lies well inside the samples, so the header stays valid and nothing but the
  // checksum can notice the change. The 20 bytes of `cutHeader` end four characters into the key.
  flipped[good.size() - 1234] ^= 0x10;
  longer.push_back(0);
  std::vector<std::uint8_t> other = good;
  other[0] = 'X';
  std::vector<std::uint8_t> hugeKey = good;
  // Bytes 12 to 15 hold the key's length. With two of them set to 0xFF it claims at least 65535
  // bytes, far more than the file has, and must be refused as damaged before a key of that size is
  // read.
  hugeKey[12] = 0xFF;
  hugeKey[13] = 0xFF;
  const std::vector<Case> cases = {
      {"one bit flipped", flipped, "music 1; 44100 Hz", "checksum"},
      {"cut inside the PCM", std::vector<std::uint8_t>(good.begin(), good.end() - 2), "music 1; 44100 Hz",
       "truncated"},
      {"cut inside the header", cutHeader, "music 1; 44100 Hz", "truncated"},
      {"with a byte more", longer, "music 1; 44100 Hz", "past its end"},
      {"of another device", good, "music 1; 48000 Hz", "another sound or device"},
      {"not a music file", other, "music 1; 44100 Hz", "not a music file"},
      {"a key length out of bounds", hugeKey, "music 1; 44100 Hz", "damaged"},
      {"empty", {}, "music 1; 44100 Hz", "not a music file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path, c.bytes);
    MusicFile file;
    error.clear();
    // The size limit is the true length in each of these cases, so it is not what refuses them.
    // The file with a byte more passes the limit because its header still says 10000, and is
    // caught by the check for bytes past the end.
    EXPECT_EQ(file.Open(path, c.key, pcm.size(), error), MusicFile::State::Rejected);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    std::vector<std::uint8_t> out(16);
    EXPECT_EQ(file.Read(0, out), 0u) << "nothing of a rejected file is read";
  }
  MusicFile file;
  // A file that is not there has a state of its own, apart from Rejected, so a caller can tell a
  // first start from a file that has gone bad.
  EXPECT_EQ(file.Open(dir.Path() / "none.pcm", "k", pcm.size(), error), MusicFile::State::Missing);
  WriteBytes(path, good);
  ASSERT_EQ(file.Open(path, "music 1; 44100 Hz", pcm.size(), error), MusicFile::State::Open) << error;
  std::vector<std::uint8_t> tail(100);
  // A read that reaches the end is cut short instead of failing: 100 bytes asked for at offset
  // 9990 of 10000 give 10, and the count returned tells how much of the buffer is valid.
  EXPECT_EQ(file.Read(pcm.size() - 10, tail), 10u);
  EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 10, pcm.end() - 10));
}

// What else may stand at the file's name: each is refused at once, never waited on, never read through
// to its end, and nothing a link points to is touched.
TEST(MusicFile, ALinkAPipeOrAFileLargerThanItsMusicIsRefusedAtOnce) {
  TempDirectory dir, elsewhere;
  const std::filesystem::path path = dir.Path() / "music.pcm", target = elsewhere.Path() / "theirs.pcm";
  const std::string key = "music 1; 44100 Hz";
  const std::vector<std::uint8_t> pcm = Pcm(5000, 6);
  std::string error;
  ASSERT_TRUE(MusicFile::Write(target, key, pcm, error)) << error;
  const std::vector<std::uint8_t> theirs = ReadBytes(target);
  // With the 17-character key this is offset 33; 16 more bytes follow before the samples begin.
  const std::size_t sizeAt = 8 + 4 + 4 + key.size();  // where the header keeps the PCM's length
  struct Case {
    const char* what;
    std::function<void()> make;
    std::uint64_t maxBytes;
    const char* reason;
  };
  // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody does
  // here. An Open that did not look at the kind of file first would hang the test instead of
  // failing it.
  const Case cases[] = {
      {"a named pipe", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }, pcm.size(), "is a named pipe"},
      {"a symbolic link to a good file", [&] { std::filesystem::create_symlink(target, path); }, pcm.size(),
       "is a symbolic link"},
      {"a symbolic link to nowhere", [&] { std::filesystem::create_symlink(dir.Path() / "none", path); },
       pcm.size(), "is a symbolic link"},
      {"a sparse file of 20 GiB under a header that says so",
       [&] {
         WriteBytes(path, theirs);
         const std::uint64_t huge = 20ull << 30;
         // Opening for both reading and writing keeps the existing contents. Opened for writing
         // alone, the file would be emptied and the header around the patched length lost.
         std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
         out.seekp(static_cast<std::streamoff>(sizeAt));
         out.write(reinterpret_cast<const char*>(&huge), sizeof huge);
         out.close();
         // The size agrees exactly with the length the header now claims, so the file is neither
         // truncated nor too long. The caller's limit is left to refuse it, before 20 GiB are read
         // for the checksum. The added part is a hole that takes no disk space on file systems
         // with sparse files.
         std::filesystem::resize_file(path, sizeAt + 16 + huge);
       },
       pcm.size(), "more than its music can be"},
      {"a whole file one byte longer than its music can be", [&] { WriteBytes(path, theirs); },
       pcm.size() - 1, "more than its music can be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This removes a link itself and not what it points to, so the next `make` starts with a free
    // name and `target` survives.
    std::filesystem::remove_all(path);
    c.make();
    MusicFile file;
    error.clear();
    EXPECT_EQ(file.Open(path, key, c.maxBytes, error), MusicFile::State::Rejected);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Made again over it: the link itself is replaced, never what it points to.
    ASSERT_TRUE(MusicFile::Write(path, key, pcm, error)) << error;
    // symlink_status looks at the name itself. Following the link would report the regular file
    // behind it and pass even if the link were still there.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
    EXPECT_EQ(file.Open(path, key, pcm.size(), error), MusicFile::State::Open) << error;
    EXPECT_EQ(ReadBytes(target), theirs);
  }
  std::filesystem::remove_all(path);
  // Whatever stands at the temporary file's name is replaced too, never written through.
  for (const char* what : {"link", "pipe", "file"}) {
    SCOPED_TRACE(what);
    const std::filesystem::path temporary = dir.Path() / "music.pcm.tmp";
    if (what == std::string("link")) std::filesystem::create_symlink(target, temporary);
    if (what == std::string("pipe")) {
      ASSERT_EQ(mkfifo(temporary.c_str(), 0644), 0);
    }
    // These 100000 bytes are far more than the 10049 of the new file. A temporary file that was
    // written over without being emptied would keep a tail, and the Open below would reject it.
    if (what == std::string("file")) WriteBytes(temporary, std::vector<std::uint8_t>(100000, 7));
    ASSERT_TRUE(MusicFile::Write(path, key, pcm, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temporary)));
    MusicFile file;
    EXPECT_EQ(file.Open(path, key, pcm.size(), error), MusicFile::State::Open) << error;
    EXPECT_EQ(ReadBytes(target), theirs);
  }
}

TEST(MusicFile, AFileThatCannotBeWrittenLeavesNothingAndKeepsTheOldOne) {
  TempDirectory dir;
  const std::vector<std::uint8_t> pcm = Pcm(100, 5);
  std::string error;
  // A directory that is a file: no write succeeds there, also for root.
  WriteBytes(dir.Path() / "file", {1, 2, 3});
  EXPECT_FALSE(MusicFile::Write(dir.Path() / "file" / "music.pcm", "k", pcm, error));
  // The error names the temporary file because that one is written first; the final name is
  // touched once the contents are complete.
  EXPECT_NE(error.find("music.pcm.tmp"), std::string::npos) << error;
  // Where the new file cannot replace the old one (a directory stands in its place), the old one stays
  // and no temporary file is left.
  std::filesystem::create_directory(dir.Path() / "taken.pcm");
  // The inner directory keeps `taken.pcm` from being removed as an empty directory, and its
  // survival shows that the failed replacement left the old entry alone.
  std::filesystem::create_directory(dir.Path() / "taken.pcm" / "inside");
  error.clear();
  EXPECT_FALSE(MusicFile::Write(dir.Path() / "taken.pcm", "k", pcm, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "taken.pcm" / "inside"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "taken.pcm.tmp"));
}

// --- the device on SDL's dummy driver --------------------------------------------------------------

std::unique_ptr<SdlAudioDevice> OpenDummy(const std::filesystem::path& musicDirectory) {
  // The dummy driver needs no sound hardware. The variable has to be set before the device opens,
  // and it stays set for the rest of the process.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  auto device = SdlAudioDevice::Open(error, SdlAudioDevice::kDefaultOneShotChannels, musicDirectory);
  // This check does not stop the test, so a failed open returns null and callers assert the device
  // before they use it.
  EXPECT_TRUE(device) << error;
  return device;
}

std::vector<float> Tone(std::size_t frames) {
  std::vector<float> samples(frames);
  for (std::size_t i = 0; i < frames; ++i)
    samples[i] = 0.4f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
  return samples;
}

// A music clip as the game makes it, counting how often its samples are made.
AudioClip Music(int& made, const std::string& recipe = "test music 1") {
  // The clip is 22050 mono samples at 44100 Hz, half a second. The counter is captured by
  // reference and has to outlive the making, which may still be going on after StartMusic returns;
  // tests therefore call WaitForMusic before they read it.
  return AudioClip::FromSynthesis(
      "music", 22050,
      [&made] {
        ++made;
        return Tone(22050);
      },
      1, 44100, recipe);
}

TEST(SdlAudioDeviceMusicFile, AFirstStartMakesTheFileAndALaterOneOnlyReadsIt) {
  platform::CaptureSink log;
  platform::ScopedServices scope{{.log = &log}};
  TempDirectory dir;
  int made = 0;
  std::filesystem::path file;
  std::string key;
  {
    auto device = OpenDummy(dir.Path());
    ASSERT_TRUE(device);
    const AudioClip music = Music(made);
    file = device->MusicFileFor(music);
    key = device->MusicKeyFor(music);
    EXPECT_EQ(file, dir.Path() / "music.pcm");
    device->StartMusic(music, true, 0.5f);
    device->WaitForMusic();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(device->musicStreamed());
    EXPECT_EQ(device->convertedClips(), 0u) << "no chunk of it is held";
    EXPECT_FALSE(music.samplesReady()) << "nor its float samples";
    // What the file holds is the device's conversion of the samples.
    std::vector<Uint8> pcm;
    std::string error;
    // The expected bytes use the device's own rate, and one channel: mono music is stored as mono
    // whatever the output has.
    ASSERT_TRUE(
        SdlAudioDevice::ConvertPcm(Tone(22050), 1, 44100, AUDIO_S16SYS, 1, device->frequency(), pcm, error));
    MusicFile opened;
    ASSERT_EQ(opened.Open(file, key, device->MusicBytesFor(music), error), MusicFile::State::Open) << error;
    std::vector<std::uint8_t> stored(opened.size());
    EXPECT_EQ(opened.Read(0, stored), pcm.size());
    EXPECT_TRUE(stored == pcm);
    // Started again in the same run: played from the file, made no more.
    device->StopMusic();
    EXPECT_FALSE(device->musicPlaying());
    // Looping and volume differ from the first start and the file is still used, so neither may
    // become part of what identifies the stored music.
    device->StartMusic(music, false, 1);
    device->WaitForMusic();
    EXPECT_TRUE(device->musicStreamed());
    EXPECT_EQ(made, 1);
  }
  {
    // The next run: nothing is made.
    auto device = OpenDummy(dir.Path());
    ASSERT_TRUE(device);
    int madeAgain = 0;
    // The clip is a temporary that is gone before WaitForMusic runs, so the device has to hold on
    // to whatever it needs of it.
    device->StartMusic(Music(madeAgain), true, 1);
    device->WaitForMusic();
    EXPECT_EQ(madeAgain, 0);
    EXPECT_TRUE(device->musicStreamed());
    // Another recipe (the music changed) is not played from the old file: it is made and replaces it.
    device->StartMusic(Music(madeAgain, "test music 2"), true, 1);
    device->WaitForMusic();
    EXPECT_EQ(madeAgain, 1);
    EXPECT_TRUE(device->musicStreamed());
  }
  EXPECT_FALSE(log.Contains("held in memory"));
  EXPECT_TRUE(log.Contains("another sound or device")) << "the old recipe's file is named once as remade";
}

TEST(SdlAudioDeviceMusicFile, ADamagedFileIsMadeAgain) {
  platform::CaptureSink log;
  platform::ScopedServices scope{{.log = &log}};
  TempDirectory dir;
  int made = 0;
  {
    auto device = OpenDummy(dir.Path());
    ASSERT_TRUE(device);
    device->StartMusic(Music(made), true, 1);
    device->WaitForMusic();
  }
  std::vector<std::uint8_t> bytes = ReadBytes(dir.Path() / "music.pcm");
  ASSERT_FALSE(bytes.empty());
  // The middle of a file of about 43 KiB falls among the samples, behind the short header, so the
  // checksum is what has to find this bit.
  bytes[bytes.size() / 2] ^= 0x40;
  WriteBytes(dir.Path() / "music.pcm", bytes);
  {
    auto device = OpenDummy(dir.Path());
    ASSERT_TRUE(device);
    device->StartMusic(Music(made), true, 1);
    device->WaitForMusic();
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(device->musicStreamed());
  }
  EXPECT_TRUE(log.Contains("checksum"));
  EXPECT_TRUE(log.Contains("made again"));
  // Flipping the same bit again restores the first file's bytes. The comparison then also shows
  // that making the music twice gives the same file, header included.
  bytes[bytes.size() / 2] ^= 0x40;
  EXPECT_EQ(ReadBytes(dir.Path() / "music.pcm"), bytes) << "the file is whole again";
}

TEST(SdlAudioDeviceMusicFile, ADataDirectoryThatCannotKeepItHoldsTheMusicInMemoryWithOneLine) {
  struct Case {
    const char* what;
    const char* directory;  // under the test's directory
    std::size_t lines;
  } cases[] = {{"a directory under a file: nothing can be made there", "file", 1},
               {"a directory where the file should be: the new one cannot replace it", "", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::CaptureSink log;
    platform::ScopedServices scope{{.log = &log}};
    TempDirectory dir;
    WriteBytes(dir.Path() / "file", {0});
    // Both obstacles are set up in each case and `c.directory` picks the one the device meets:
    // "file" puts the data directory under a regular file, while the empty string leaves the
    // test's own directory, where `music.pcm` is a directory that is not empty.
    std::filesystem::create_directories(dir.Path() / "music.pcm" / "inside");
    auto device = OpenDummy(dir.Path() / c.directory);
    ASSERT_TRUE(device);
    int made = 0;
    const AudioClip music = Music(made);
    device->StartMusic(music, true, 1);
    device->WaitForMusic();
    EXPECT_TRUE(device->musicPlaying());
    EXPECT_FALSE(device->musicStreamed());
    EXPECT_EQ(device->convertedClips(), 1u);
    // Started again: the chunk plays at once, nothing is made or tried again.
    device->StopMusic();
    device->StartMusic(music, true, 1);
    // There is no WaitForMusic before this check on purpose: the chunk kept from the first start
    // has to play as soon as StartMusic returns. The line count below is taken after this second
    // start, so a repeated message would fail it too.
    EXPECT_TRUE(device->musicPlaying());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(log.Lines().size(), c.lines);
    // 22050 samples of 2 bytes are 44100 bytes, which is 43 KiB rounded down.
    EXPECT_TRUE(
        log.Contains("\"music\" is held in memory (43 KiB): it cannot be kept in the data directory"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / c.directory / "music.pcm.tmp"));
  }
}

TEST(SdlAudioDeviceMusicFile, ADiskThatFillsUpWhileTheFileIsWrittenHoldsTheMusicInMemoryWithOneLine) {
  rgtest::ScratchMount disk("16k");  // the header fits, the 43 KiB of music do not
  // Where the small disk cannot be mounted the test is skipped, not failed. `disk` is declared
  // before the device, so the device is closed before the mount goes away.
  if (!disk.Available()) GTEST_SKIP() << disk.Error();
  platform::CaptureSink log;
  platform::ScopedServices scope{{.log = &log}};
  auto device = OpenDummy(disk.Path());
  ASSERT_TRUE(device);
  int made = 0;
  device->StartMusic(Music(made), true, 1);
  device->WaitForMusic();
  EXPECT_TRUE(device->musicPlaying());
  EXPECT_FALSE(device->musicStreamed());
  EXPECT_EQ(device->convertedClips(), 1u);
  EXPECT_EQ(made, 1);
  // This one has to stop the test on failure, because the message below indexes the first line of
  // the log.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(
      log.Contains("\"music\" is held in memory (43 KiB): it cannot be kept in the data directory: "
                   "cannot write " +
                   (disk.Path() / "music.pcm.tmp").string() + ": No space left on device"))
      << log.Lines()[0];
  EXPECT_FALSE(std::filesystem::exists(disk.Path() / "music.pcm.tmp"));
  EXPECT_FALSE(std::filesystem::exists(disk.Path() / "music.pcm"));
}

// A pipe, a link or a sparse file of gigabytes at either name: the music is made again and streamed
// from a file of its own, the device closes at once, and what a link pointed to is as it was.
TEST(SdlAudioDeviceMusicFile, WhateverStandsAtItsNamesTheMusicIsMadeAgainAndTheDeviceClosesAtOnce) {
  TempDirectory elsewhere;
  const std::filesystem::path target = elsewhere.Path() / "theirs";
  // The target is made once for all six combinations and compared after each, so damage done by
  // one of them shows up at once.
  WriteBytes(target, {'k', 'e', 'e', 'p'});
  for (const char* name : {"music.pcm", "music.pcm.tmp"}) {
    for (const char* kind : {"pipe", "link", "sparse"}) {
      SCOPED_TRACE(testing::Message() << "a " << kind << " at " << name);
      TempDirectory dir;
      int made = 0;
      if (std::string(kind) == "sparse") {
        // A file of the music's own header that says it holds 20 GiB, and does, sparsely.
        auto device = OpenDummy(dir.Path());
        ASSERT_TRUE(device);
        const AudioClip music = Music(made);
        std::vector<std::uint8_t> bytes(8 + 4 + 4);
        std::memcpy(bytes.data(), "RGMUSIC\n", 8);
        const std::uint32_t version = MusicFile::kLayoutVersion;
        const std::string key = device->MusicKeyFor(music);
        const auto keyBytes = static_cast<std::uint32_t>(key.size());
        const std::uint64_t tail[2] = {20ull << 30, 0};
        std::memcpy(&bytes[8], &version, 4);
        std::memcpy(&bytes[12], &keyBytes, 4);
        bytes.insert(bytes.end(), key.begin(), key.end());
        bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(tail),
                     reinterpret_cast<const std::uint8_t*>(tail) + sizeof tail);
        WriteBytes(dir.Path() / name, bytes);
        // The size is the header plus the 20 GiB it claims, so the two agree and a check for
        // truncation alone would let the file through.
        std::filesystem::resize_file(dir.Path() / name, bytes.size() + tail[0]);
      } else if (std::string(kind) == "pipe") {
        ASSERT_EQ(mkfifo((dir.Path() / name).c_str(), 0644), 0);
      } else {
        std::filesystem::create_symlink(target, dir.Path() / name);
      }
      platform::CaptureSink log;
      platform::ScopedServices scope{{.log = &log}};
      {
        auto device = OpenDummy(dir.Path());
        ASSERT_TRUE(device);
        device->StartMusic(Music(made), true, 1);
        device->WaitForMusic();
        EXPECT_TRUE(device->musicStreamed());
        EXPECT_EQ(made, 1);
      }
      EXPECT_FALSE(log.Contains("held in memory"));
      EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
      EXPECT_TRUE(
          std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.Path() / "music.pcm")));
      // The music takes about 43 KiB, so a limit of 1 MiB leaves room for the header and still
      // shows that the 20 GiB file was replaced and not written into.
      EXPECT_LT(std::filesystem::file_size(dir.Path() / "music.pcm"), 1u << 20);
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.Path() / "music.pcm.tmp")));
    }
  }
}

TEST(SdlAudioDeviceMusicFile, TheConverterHandsOnWholeFramesAPartAtATime) {
  // The seven extra samples keep the length from being a round number of seconds, so the last part
  // handed on is unlikely to be a full one.
  std::vector<float> samples(3 * 44100 + 7);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.001f * static_cast<float>(i % 700);
  std::vector<Uint8> whole, parts;
  std::string error;
  ASSERT_TRUE(SdlAudioDevice::ConvertPcm(samples, 1, 44100, AUDIO_S16SYS, 2, 48000, whole, error)) << error;
  bool small = true;
  ASSERT_TRUE(SdlAudioDevice::ConvertPcm(
      samples, 1, 44100, AUDIO_S16SYS, 2, 48000,
      [&](std::span<const Uint8> part) {
        // A frame here is two channels of 2 bytes, so a part whose size is not a multiple of 4
        // would split a frame between two calls.
        small = small && part.size() <= SdlAudioDevice::kConvertOutputBytes && part.size() % 4 == 0;
        parts.insert(parts.end(), part.begin(), part.end());
        return true;
      },
      error));
  EXPECT_TRUE(small);
  EXPECT_TRUE(parts == whole);
  // What a file of this music may hold is never less than its conversion at any rate.
  for (const int rate : {22050, 44100, 48000, 96000}) {
    SCOPED_TRACE(rate);
    std::vector<Uint8> converted;
    ASSERT_TRUE(SdlAudioDevice::ConvertPcm(samples, 1, 44100, AUDIO_S16SYS, 2, rate, converted, error));
    // The bound has to hold when the rate goes up as well as down. If it were too low, a file just
    // written from the conversion would be refused as larger than its music can be.
    EXPECT_LE(converted.size(), SdlAudioDevice::ConvertedBytes(samples.size(), 44100, AUDIO_S16SYS, 2, rate));
  }
  // A sink that refuses (a full disk) stops the conversion, which fails.
  int calls = 0;
  // The sink accepts the first part and refuses the second. Exactly two calls show that nothing
  // more is handed on after a refusal, and that this music is long enough to come in more than one
  // part.
  EXPECT_FALSE(SdlAudioDevice::ConvertPcm(
      samples, 1, 44100, AUDIO_S16SYS, 2, 44100, [&calls](std::span<const Uint8>) { return ++calls < 2; },
      error));
  EXPECT_EQ(calls, 2);
}

TEST(SdlAudioDeviceMusicFile, StoppedAndStartedWhileItIsMadeItIsMadeOnce) {
  TempDirectory dir;
  auto device = OpenDummy(dir.Path());
  ASSERT_TRUE(device);
  int made = 0;
  const AudioClip music = Music(made);
  device->StartMusic(music, true, 1);
  // There is no wait between these calls, so the second start can meet the first one's work still
  // under way and has to join it instead of making the samples again.
  device->StopMusic();
  device->StartMusic(music, true, 1);
  device->WaitForMusic();
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(device->musicStreamed());
  // Stopped for good while it is made: the file is still written for the next start, nothing plays.
  TempDirectory other;
  // Moving the device out and resetting it closes it before the next one opens. Assigning the new
  // device directly would open it while the old one was still alive.
  auto second = std::move(device);
  second.reset();
  device = OpenDummy(other.Path());
  ASSERT_TRUE(device);
  device->StartMusic(Music(made), true, 1);
  device->StopMusic();
  device->WaitForMusic();
  EXPECT_FALSE(device->musicPlaying());
  EXPECT_TRUE(std::filesystem::exists(other.Path() / "music.pcm"));
  // A clip without a recipe is never kept on disk.
  EXPECT_TRUE(device->MusicFileFor(AudioClip::FromSamples("music", Tone(100))).empty());
}

}  // namespace
