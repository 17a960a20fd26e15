/*
 * Mixes several channels of signed 16-bit sound into one output buffer. Play and PlayStream set up
 * a channel from a block of memory or from a ring that is filled elsewhere, and Mix then adds each
 * playing, unpaused channel to silence. Mono sound is spread over the output channels while
 * mixing; other sound must already have the output's layout. Blocks and rings are borrowed, so
 * they have to stay alive while their channel plays.
 */
#include "backends/sdl/ChannelMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "backends/sdl/PcmRing.h"

namespace backends::sdl {

namespace {
constexpr std::size_t kSampleBytes = sizeof(std::int16_t);
constexpr std::size_t kMonoBlockFrames = 256;  // a mono chunk is spread into 4 KiB of stack at most
}  // namespace

// A negative count gives a mixer without channels.
ChannelMixer::ChannelMixer(int channels, int outputChannels)
    : channels_(static_cast<std::size_t>(std::max(channels, 0))),
      outputChannels_(std::clamp(outputChannels, 1, kMaxOutputChannels)) {}

void ChannelMixer::SetOutputChannels(int outputChannels) {
  outputChannels_ = std::clamp(outputChannels, 1, kMaxOutputChannels);
}

void ChannelMixer::Play(int channel, std::span<const std::uint8_t> pcm, bool loop, std::uint32_t now,
                        bool mono) {
  if (!Valid(channel)) return;
  Channel& c = channels_[static_cast<std::size_t>(channel)];
  // An odd last byte would keep the position from ever reaching the end, and MixMono would loop
  // without progress. Five bytes are cut to four.
  if (mono) pcm = pcm.first(pcm.size() - pcm.size() % kSampleBytes);  // whole samples only
  // An empty block must not count as playing: with loop set, MixDirect would spin on it forever.
  // The volume is left as it was.
  c.playing = !pcm.empty();
  c.mono = mono;
  c.pcm = pcm;
  // Mix looks at the ring first, so one left from an earlier stream would hide the new block.
  c.ring = nullptr;
  c.position = 0;
  c.loop = loop;
  c.paused = false;
  c.started = now;
}

void ChannelMixer::PlayStream(int channel, PcmRing& ring, std::uint32_t now, bool mono) {
  if (!Valid(channel)) return;
  Channel& c = channels_[static_cast<std::size_t>(channel)];
  // Resets the whole channel, including position, loop and pause; the volume alone is carried
  // over.
  c = Channel{.ring = &ring, .playing = true, .mono = mono, .volume = c.volume, .started = now};
}

// -1 selects all channels. An invalid number gives an empty span, so the callers' loops do
// nothing.
std::span<ChannelMixer::Channel> ChannelMixer::Select(int channel) {
  if (channel == -1) return channels_;
  if (!Valid(channel)) return {};
  return std::span<Channel>(channels_).subspan(static_cast<std::size_t>(channel), 1);
}

void ChannelMixer::Halt(int channel) {
  for (Channel& c : Select(channel)) {
    c.playing = false;
    c.ring = nullptr;  // the device may let a halted stream's ring go
  }
}

void ChannelMixer::SetVolume(int channel, int volume) {
  for (Channel& c : Select(channel)) c.volume = std::clamp(volume, 0, kMaxVolume);
}

void ChannelMixer::Pause(int channel) {
  for (Channel& c : Select(channel))
    if (c.playing) c.paused = true;
}

void ChannelMixer::Resume(int channel) {
  for (Channel& c : Select(channel)) c.paused = false;
}

bool ChannelMixer::Playing(int channel) const {
  return Valid(channel) && channels_[static_cast<std::size_t>(channel)].playing;
}

bool ChannelMixer::Paused(int channel) const {
  return Playing(channel) && channels_[static_cast<std::size_t>(channel)].paused;
}

// Both ends are included and clipped to the existing channels. A paused channel still counts as
// playing and is not free; -1 means none was found.
int ChannelMixer::FirstFree(int first, int last) const {
  for (int i = std::max(first, 0); i <= last && i < channels(); ++i)
    if (!channels_[static_cast<std::size_t>(i)].playing) return i;
  return -1;
}

int ChannelMixer::Oldest(int first, int last) const {
  int oldest = -1;
  std::uint32_t earliest = 0;
  for (int i = std::max(first, 0); i <= last && i < channels(); ++i) {
    const Channel& c = channels_[static_cast<std::size_t>(i)];
    // On equal start times the higher index wins: starts of 30, 10 and 10 on channels 0 to 2 give
    // 2.
    if (c.playing && (oldest < 0 || c.started <= earliest)) {
      oldest = i;
      earliest = c.started;
    }
  }
  return oldest;
}

void ChannelMixer::MixDirect(Channel& c, std::uint8_t* out, std::size_t bytes) {
  std::size_t done = 0;
  while (c.playing && done < bytes) {
    // A looping block of 10 bytes fills 24 bytes as 10, 10 and 4, and the next call continues at
    // position 4.
    const std::size_t n = std::min(c.pcm.size() - c.position, bytes - done);
    SDL_MixAudioFormat(out + done, c.pcm.data() + c.position, AUDIO_S16SYS, static_cast<Uint32>(n), c.volume);
    c.position += n;
    done += n;
    if (c.position == c.pcm.size()) {
      c.position = 0;
      c.playing = c.loop;
    }
  }
}

void ChannelMixer::AddMono(const std::uint8_t* from, std::size_t frames, std::uint8_t* out,
                           int volume) const {
  const auto width = static_cast<std::size_t>(outputChannels_);
  std::int16_t spread[kMonoBlockFrames * kMaxOutputChannels];
  for (std::size_t done = 0; done < frames;) {
    const std::size_t n = std::min(frames - done, kMonoBlockFrames);
    for (std::size_t i = 0; i < n; ++i) {
      std::int16_t sample;
      // Copied bytewise because the source may not be aligned for a 16-bit read.
      std::memcpy(&sample, from + (done + i) * kSampleBytes, kSampleBytes);
      std::fill_n(spread + i * width, width, sample);
    }
    SDL_MixAudioFormat(out + done * kSampleBytes * width, reinterpret_cast<const Uint8*>(spread),
                       AUDIO_S16SYS, static_cast<Uint32>(n * kSampleBytes * width), volume);
    done += n;
  }
}

void ChannelMixer::MixMono(Channel& c, std::uint8_t* out, std::size_t bytes) {
  const std::size_t frameBytes = kSampleBytes * static_cast<std::size_t>(outputChannels_);
  // For stereo, 1024 output bytes are 256 frames, which use up 512 bytes of mono sound.
  const std::size_t frames = bytes / frameBytes;  // the device asks for whole frames
  std::size_t done = 0;
  while (c.playing && done < frames) {
    const std::size_t n = std::min((c.pcm.size() - c.position) / kSampleBytes, frames - done);
    AddMono(c.pcm.data() + c.position, n, out + done * frameBytes, c.volume);
    c.position += n * kSampleBytes;
    done += n;
    if (c.position == c.pcm.size()) {
      c.position = 0;
      c.playing = c.loop;
    }
  }
}

void ChannelMixer::MixStream(Channel& c, std::uint8_t* out, std::size_t bytes) {
  const bool spread = c.mono && outputChannels_ > 1;
  const std::size_t outFrame = kSampleBytes * static_cast<std::size_t>(outputChannels_);
  const std::size_t inFrame = c.mono ? kSampleBytes : outFrame;  // what a frame is in the ring
  std::uint8_t block[kMonoBlockFrames * kSampleBytes * kMaxOutputChannels];
  // A mono frame is smaller, so more of them fit in the block; AddMono splits them into its own
  // smaller runs.
  const std::size_t blockFrames = sizeof(block) / inFrame;
  std::size_t done = 0;  // frames of the output
  const std::size_t frames = bytes / outFrame;
  while (done < frames) {
    const std::size_t got =
        c.ring->Read(block, std::min(frames - done, blockFrames) * inFrame, inFrame) / inFrame;
    // An empty read has two meanings. A drained ring ends the channel; otherwise the writer is
    // late, so the shortage is noted, the rest stays silent and the next Mix tries again.
    if (got == 0) {
      if (c.ring->Drained(inFrame)) {
        c.playing = false;
        c.ring = nullptr;
      } else {
        c.ring->NoteStarved();
      }
      return;
    }
    if (spread)
      AddMono(block, got, out + done * outFrame, c.volume);
    else
      SDL_MixAudioFormat(out + done * outFrame, block, AUDIO_S16SYS, static_cast<Uint32>(got * inFrame),
                         c.volume);
    done += got;
  }
}

void ChannelMixer::Mix(std::uint8_t* out, std::size_t bytes) {
  std::memset(out, 0, bytes);  // silence of signed samples
  for (Channel& c : channels_) {
    if (!c.playing || c.paused) continue;
    if (c.ring)
      MixStream(c, out, bytes);
    else if (c.mono && outputChannels_ > 1)
      MixMono(c, out, bytes);
    else
      MixDirect(c, out, bytes);
  }
}

}  // namespace backends::sdl
