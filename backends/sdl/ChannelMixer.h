#pragma once
/// ChannelMixer: the audio device's mixing. PCM chunks in the device's format (signed 16-bit samples
/// of the machine's byte order, channels interleaved) play on numbered channels and are added into
/// every buffer the device asks for.
///
/// A buffer starts silent. Then each channel that plays and is not paused, in the order of its number,
/// adds its next samples scaled by its volume (sample × volume / 128, rounded toward zero), and the sum
/// is clamped to the 16-bit range after each channel. A chunk that ends inside a buffer stops there, or
/// goes on from its beginning when it loops. A paused channel keeps its place, adds nothing and still
/// counts as playing. Each channel's addition is SDL_MixAudioFormat, the one SDL_mixer made, so the
/// game sounds sample for sample as it did on SDL_mixer, without that library and its codecs.
///
/// A chunk is either in the output's frames or mono: a mono chunk keeps one sample a frame (half the
/// memory of a stereo copy), and each of its samples is written to every channel of the output's frame
/// just before it is added, a block at a time on the stack. That is the frame SDL's conversion to the
/// output's channel count made of it, so the two mix to the same samples.
///
/// A channel may also play a stream: PCM that a PcmRing brings a little at a time (music read from its
/// file as it plays). The mixer takes from the ring what each buffer needs and adds it exactly as it
/// would the same bytes of a chunk, so a stream of a chunk's bytes (looped by the ring's writer) mixes
/// to the chunk's samples. When the ring has less than a buffer needs, the channel adds what there is
/// and keeps its place (the sound comes late, never garbled); it stops when the ring is drained.
///
/// Not thread-safe: the device runs Mix on SDL's audio thread inside SDL's device lock, and makes
/// every other call holding the same lock (SDL_LockAudioDevice).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace backends::sdl {

class PcmRing;

class ChannelMixer {
 public:
  static constexpr int kMaxVolume = 128;
  /// The most samples a frame of the output may hold (SDL's 7.1).
  static constexpr int kMaxOutputChannels = 8;

  /// `channels` mixing channels into an output of `outputChannels` samples a frame (1 to 8).
  explicit ChannelMixer(int channels, int outputChannels = 2);

  int channels() const { return static_cast<int>(channels_.size()); }
  int outputChannels() const { return outputChannels_; }
  /// Changes the output's samples a frame (clamped to 1 to 8); for the device, before anything mixes.
  void SetOutputChannels(int outputChannels);
  /// Plays `pcm` on the channel from its beginning, once or looping, and unpauses the channel. The
  /// bytes are the caller's and must outlive the play. `now`: the time of the start in milliseconds
  /// (Oldest compares them). `mono`: one sample a frame, for every channel of the output; otherwise
  /// the chunk is in the output's frames. An empty chunk halts the channel.
  void Play(int channel, std::span<const std::uint8_t> pcm, bool loop, std::uint32_t now, bool mono = false);
  /// Plays what `ring` brings on the channel, and unpauses the channel; it must outlive the play (until
  /// the channel is halted or plays something else). `mono` as for Play. Looping is the ring writer's.
  void PlayStream(int channel, PcmRing& ring, std::uint32_t now, bool mono = false);
  /// Stops the channel; -1 stops every channel.
  void Halt(int channel);
  /// 0 (silent) to kMaxVolume (as the chunk is); clamped.
  void SetVolume(int channel, int volume);
  /// Pauses the channel when it plays; -1 pauses every channel that plays.
  void Pause(int channel);
  /// Resumes a paused channel; -1 resumes every channel.
  void Resume(int channel);
  /// Whether a chunk is on the channel (paused or not).
  bool Playing(int channel) const;
  bool Paused(int channel) const;
  /// The first channel of [first, last] with nothing on it; -1 when every one plays.
  int FirstFree(int first, int last) const;
  /// The channel of [first, last] whose chunk started first (of those started in the same
  /// millisecond, the one numbered last); -1 when none plays.
  int Oldest(int first, int last) const;

  /// Fills `out`, `bytes` long, with the next part of every playing channel.
  void Mix(std::uint8_t* out, std::size_t bytes);

 private:
  struct Channel {
    std::span<const std::uint8_t> pcm;
    PcmRing* ring = nullptr;   // a stream: the bytes come from here, not from pcm
    std::size_t position = 0;  // bytes of pcm already played
    bool playing = false, loop = false, paused = false, mono = false;
    int volume = kMaxVolume;
    std::uint32_t started = 0;
  };

  bool Valid(int channel) const { return channel >= 0 && channel < channels(); }
  /// The channel, every channel for -1, none for another number out of range.
  std::span<Channel> Select(int channel);
  /// Adds the channel's next samples into `bytes` of the output: as they are, or each mono sample
  /// written to every output channel first.
  void MixDirect(Channel& c, std::uint8_t* out, std::size_t bytes);
  void MixMono(Channel& c, std::uint8_t* out, std::size_t bytes);
  /// Adds what the channel's ring holds, up to `bytes` of the output.
  void MixStream(Channel& c, std::uint8_t* out, std::size_t bytes);
  /// Adds `frames` mono samples at `from`, each written to every output channel, into `out`.
  void AddMono(const std::uint8_t* from, std::size_t frames, std::uint8_t* out, int volume) const;

  std::vector<Channel> channels_;
  int outputChannels_;
};

}  // namespace backends::sdl
