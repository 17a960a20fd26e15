#pragma once
/// The game's sounds, synthesized by our own code: mono float PCM at 44100 Hz. Each clip is made once per
/// process on its first request and shared afterwards (clips are value handles). Deterministic: every run
/// makes the same samples. Thread-safe (function-local statics).
///
/// Clip names match the sound manager's fields: "shot", "gameOver", "slow", "powerUpFull" (the slow-bullet
/// pickup), "triple", "powerUp" and "music".
#include "engine/audio/AudioClip.h"

namespace rg {

/// A light, soft "pew", at most 80 ms, quiet: it plays five times a second.
const engine::AudioClip& MakeShotClip();
/// A descending tone sweep with a noise rumble, about 1 s.
const engine::AudioClip& MakeGameOverClip();
/// The slow-enemies pickup: a downward chirp.
const engine::AudioClip& MakeSlowClip();
/// The slow-bullets pickup: a wobbly "bloop".
const engine::AudioClip& MakeSlowBulletClip();
/// The extra-guns pickup: a bright rising arpeggio.
const engine::AudioClip& MakeTripleClip();
/// The common pickup sound: a short sparkle.
const engine::AudioClip& MakePowerUpClip();
/// About 20 s of calm minor-key synth arpeggio over a bass pad that loops without a seam; peak 0.45.
const engine::AudioClip& MakeMusicLoop();

/// The game's sounds, for SynthesizeSound.
enum class Sound { Shot, GameOver, Slow, SlowBullet, Triple, PowerUp, Music };

/// Synthesizes a fresh clip of that sound (seconds of work for the music); the Make… functions above
/// synthesize each sound once and hand out the same clip afterwards.
engine::AudioClip SynthesizeSound(Sound sound);

/// Peak level of the effects (the shot is lower still).
inline constexpr float kEffectPeak = 0.5f;
inline constexpr float kShotPeak = 0.28f;
inline constexpr float kMusicPeak = 0.45f;

}  // namespace rg
