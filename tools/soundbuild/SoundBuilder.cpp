/*
 * Turns a text description into the bytes of a PCM wave. BuildWave checks the wave's settings,
 * allocates one buffer of doubles and lets each voice section add itself through Mixer::Add, which
 * asks a callback for the raw signal and applies envelope, volume and pan. The master gain comes
 * after the last voice, and WritePcmWave then clips and packs the samples. Errors leave through
 * Fail with a line in the description, and the output is assigned only on success.
 */
#include "tools/soundbuild/SoundBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// WritePcmWave sizes its padding from this, so a longer header shrinks the padding instead of
// moving the samples.
constexpr std::uint32_t kSamplesOffset = 72;
constexpr double kMaxDuration = 600.0;

// The constant false lets a caller record the error and leave in one statement.
bool Fail(DataBuildError& error, int line, const std::string& message) {
  error.line = line;
  error.message = message;
  return false;
}

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

struct Envelope {
  double attack = 0.01;
  double decay = 0.0;
  double sustain = 1.0;
  double release = 0.05;

  // The gain at t seconds into a sound of `length` seconds.
  double At(double t, double length) const {
    // An attack or decay of 0 never enters its branch, so neither division sees a zero. With
    // Sustain 0.5, Attack 0.01 and Decay 0.1, t = 0.06 gives 1 - 0.5 * 0.05 / 0.1 = 0.75.
    double level = sustain;
    if (t < attack) {
      level = t / attack;
    } else if (t < attack + decay) {
      level = 1.0 - (1.0 - sustain) * (t - attack) / decay;
    }
    // The release scales whatever level holds, so in a short sound it may overlap the attack. With
    // length 0.02 and Release 0.05, t = 0.01 is already at 0.01 / 0.05 = 0.2 of its level.
    if (release > 0.0 && length - t < release) level *= std::max(0.0, (length - t) / release);
    return level;
  }
};

// A fixed pseudo-random sample in -1..1.
double NoiseAt(std::uint32_t seed, std::uint32_t index) {
  std::uint32_t h = seed * 0x9E3779B1u ^ index * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // The low 16 bits map 0 to -1 and 65535 to 65535 / 32767.5 - 1 = 1, so both ends are reached.
  return (h % 65536) / 32767.5 - 1.0;
}

// Phase counts cycles, not radians, and only its fraction matters. An unknown name would fall
// through to the sine, so BuildWave asks IsShape first.
double Oscillator(const std::string& shape, double phase) {
  const double f = phase - std::floor(phase);
  if (shape == "square") return f < 0.5 ? 1.0 : -1.0;
  if (shape == "saw") return 2.0 * f - 1.0;
  if (shape == "triangle") return f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f;
  return std::sin(2.0 * kPi * f);
}

bool IsShape(const std::string& shape) {
  return shape == "sine" || shape == "square" || shape == "saw" || shape == "triangle";
}

// "A4", "C#3", "Eb5" as a frequency; false for anything else.
bool NoteFrequency(const std::string& name, double& frequency) {
  static const char kLetters[] = "CDEFGAB";
  static const int kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
  if (name.size() < 2 || name.size() > 3) return false;
  const char* letter = std::strchr(kLetters, name[0]);
  // strchr also finds the terminating zero, which would index past the semitone table, so a zero
  // byte is refused here.
  if (letter == nullptr || name[0] == '\0') return false;
  int semitone = kSemitones[letter - kLetters];
  size_t at = 1;
  if (name[at] == '#') {
    ++semitone, ++at;
  } else if (name[at] == 'b') {
    --semitone, ++at;
  }
  if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') return false;
  // A4 gives (4 + 1) * 12 + 9 = 69 and so 440 Hz. A semitone of -1 needs no special case: Cb4 is
  // 59, the same as B3.
  const int midi = (name[at] - '0' + 1) * 12 + semitone;
  frequency = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
  return true;
}

// Borrows the interleaved buffer, so the vector must outlive the mixer and keep its size while
// voices are added.
struct Mixer {
  std::uint32_t rate;
  std::uint16_t channels;
  std::vector<double>& mix;
  size_t frames() const { return mix.size() / channels; }

  // Adds `length` seconds of source(t) from `start`, shaped and panned.
  template <typename Source>
  void Add(double start, double length, double volume, double pan, const Envelope& envelope, Source&& source) {
    // Panning only lowers the far side: 0.5 gives left 0.5 and right 1, and the centre keeps both
    // at full gain. Mono ignores the pan.
    const double left = channels == 1 ? 1.0 : std::min(1.0, 1.0 - pan);
    const double right = std::min(1.0, 1.0 + pan);
    const size_t first = static_cast<size_t>(std::llround(start * rate));
    const size_t count = static_cast<size_t>(std::llround(length * rate));
    // The source is called once per frame and in order, which callbacks with a running phase or
    // filter state rely on. The loop stops at the buffer's end, but the envelope still gets the
    // full length, so a voice cut there does not fade early.
    for (size_t i = 0; i < count && first + i < frames(); ++i) {
      const double t = static_cast<double>(i) / rate;
      const double value = source(i, t) * envelope.At(t, length) * volume;
      mix[(first + i) * channels] += value * left;
      if (channels == 2) mix[(first + i) * channels + 1] += value * right;
    }
  }
};

}  // namespace

std::vector<std::uint8_t> WritePcmWave(const WavePcm& wave) {
  const std::uint32_t bytesPerSample = wave.bits / 8;
  const std::uint32_t align = wave.channels * bytesPerSample;
  std::vector<std::uint8_t> out;
  PutTag(out, "RIFF");
  PutU32(out, 0);  // patched at the end
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, 1);  // PCM
  PutU16(out, wave.channels);
  PutU32(out, wave.sampleRate);
  PutU32(out, wave.sampleRate * align);
  PutU16(out, align);
  PutU16(out, wave.bits);
  PutTag(out, "PAAD");
  // The padding's size field and the data chunk's head come before the samples.
  const std::uint32_t padding = kSamplesOffset - static_cast<std::uint32_t>(out.size()) - 4 - 8;
  // 40 bytes are written before this field, so 72 - 40 - 4 - 8 leaves 20 of padding: the size ends
  // at 44, the padding at 64 and the data chunk's head at 72.
  PutU32(out, padding);
  out.resize(out.size() + padding, 0);
  PutTag(out, "data");
  PutU32(out, static_cast<std::uint32_t>(wave.samples.size() * bytesPerSample));
  for (float sample : wave.samples) {
    const double clipped = std::clamp(static_cast<double>(sample), -1.0, 1.0);
    if (wave.bits == 8) {
      // 8-bit samples are unsigned around 128: -1 becomes 1, 0 becomes 128 and 1 becomes 255.
      out.push_back(static_cast<std::uint8_t>(std::lround(clipped * 127.0) + 128));
    } else {
      PutU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clipped * 32767.0))));
    }
  }
  const std::uint32_t riffSize = static_cast<std::uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
  return out;
}

bool BuildWave(const TextData& description, const DataBuildSource& source, std::vector<std::uint8_t>& out,
               DataBuildError& error) {
  const std::string& text = source.text;
  WavePcm wave;
  const std::int32_t rate = description.GetInt("SampleRate", 22050);
  const std::int32_t channels = description.GetInt("Channels", 1);
  const std::int32_t bits = description.GetInt("Bits", 16);
  const double duration = description.GetFloat("Duration", 0.0);
  const double master = description.GetFloat("Volume", 1.0);
  if (rate < 8000 || rate > 48000) return Fail(error, FindKeyLine(text, "SampleRate"), "SampleRate must be 8000..48000");
  if (channels != 1 && channels != 2) return Fail(error, FindKeyLine(text, "Channels"), "Channels must be 1 or 2");
  if (bits != 8 && bits != 16) return Fail(error, FindKeyLine(text, "Bits"), "Bits must be 8 or 16");
  // Negated so that a NaN is refused too.
  if (!(duration > 0.0 && duration <= kMaxDuration)) {
    return Fail(error, FindKeyLine(text, "Duration"), "Duration must be above 0 and at most 600 seconds");
  }
  wave.sampleRate = static_cast<std::uint32_t>(rate);
  wave.channels = static_cast<std::uint16_t>(channels);
  wave.bits = static_cast<std::uint16_t>(bits);
  const size_t frames = static_cast<size_t>(std::llround(duration * rate));
  std::vector<double> mix(frames * wave.channels, 0.0);
  Mixer mixer{wave.sampleRate, wave.channels, mix};

  int sectionLine = 1;
  for (const auto& child : description.GetChildren()) {
    const TextData& voice = *child;
    const std::string& kind = voice.GetName();
    // The search goes on from the previous section, so a second [Tone] reports its own line and
    // not the first one's.
    sectionLine = FindKeyLine(text, kind, sectionLine);
    const auto lineOf = [&](const char* key) {
      const int line = FindKeyLine(text, key, sectionLine);
      return line > 0 ? line : sectionLine;
    };
    Envelope envelope;
    envelope.attack = voice.GetFloat("Attack", envelope.attack);
    envelope.decay = voice.GetFloat("Decay", envelope.decay);
    envelope.sustain = voice.GetFloat("Sustain", envelope.sustain);
    envelope.release = voice.GetFloat("Release", envelope.release);
    if (envelope.attack < 0.0 || envelope.decay < 0.0 || envelope.release < 0.0 || envelope.sustain < 0.0 ||
        envelope.sustain > 1.0) {
      return Fail(error, sectionLine, "the envelope needs times of 0 or more and Sustain 0..1");
    }
    const double start = voice.GetFloat("Start", 0.0);
    // A Start past the end makes this default negative, so Start is checked before Length and the
    // message names the real cause.
    const double length = voice.GetFloat("Length", duration - start);
    const double volume = voice.GetFloat("Volume", 0.5);
    const double pan = voice.GetFloat("Pan", 0.0);
    if (start < 0.0 || start >= duration) return Fail(error, lineOf("Start"), "Start must lie inside the wave");
    if (!(length > 0.0)) return Fail(error, lineOf("Length"), "Length must be above 0");
    if (pan < -1.0 || pan > 1.0) return Fail(error, lineOf("Pan"), "Pan must be -1..1");
    const std::string shape = voice.GetString("Wave", "sine");
    if (kind == "Tone") {
      if (!IsShape(shape)) return Fail(error, lineOf("Wave"), "Wave must be sine, square, saw or triangle");
      const double from = voice.GetFloat("Frequency", 0.0);
      const double to = voice.GetFloat("Glide", from);
      if (!(from > 0.0 && from < rate / 2.0) || !(to > 0.0 && to < rate / 2.0)) {
        return Fail(error, lineOf("Frequency"), "Frequency and Glide must be above 0 and below half the rate");
      }
      double phase = 0.0;
      // The phase is summed sample by sample, not computed from t, so a glide bends the pitch
      // without jumps. From 440 to 880 it stands at 660 halfway, a step of 660 / 22050 of a cycle
      // at the default rate.
      mixer.Add(start, length, volume, pan, envelope, [&](size_t, double t) {
        const double value = Oscillator(shape, phase);
        phase += (from + (to - from) * t / length) / rate;
        return value;
      });
    } else if (kind == "Noise") {
      const std::uint32_t seed = static_cast<std::uint32_t>(voice.GetInt("Seed", 1));
      const double smooth = voice.GetFloat("Smooth", 0.0);
      if (smooth < 0.0 || smooth > 0.99) return Fail(error, lineOf("Smooth"), "Smooth must be 0..0.99");
      double held = 0.0;
      mixer.Add(start, length, volume, pan, envelope, [&](size_t i, double) {
        // A weighted mean of the old value and the new noise, so it stays in -1..1. With Smooth at
        // 1 no noise would enter and the voice would stay at 0, hence the limit below 1.
        held = held * smooth + NoiseAt(seed, static_cast<std::uint32_t>(i)) * (1.0 - smooth);
        return held;
      });
    } else if (kind == "Tune") {
      if (!IsShape(shape)) return Fail(error, lineOf("Wave"), "Wave must be sine, square, saw or triangle");
      const double beat = voice.GetFloat("Beat", 0.25);
      if (!(beat > 0.0)) return Fail(error, lineOf("Beat"), "Beat must be above 0");
      std::istringstream notes(voice.GetString("Notes", ""));
      std::string token;
      double at = start;
      while (notes >> token) {
        double beats = 1.0;
        const size_t colon = token.find(':');
        if (colon != std::string::npos) {
          // atof gives 0 for text that is no number, which the test below refuses. "G4:2" with
          // Beat 0.25 lasts 0.5 seconds, and ".:2" is a rest of the same length.
          beats = std::atof(token.c_str() + colon + 1);
          token.resize(colon);
          if (!(beats > 0.0)) return Fail(error, lineOf("Notes"), "bad beat count in " + token);
        }
        const double noteLength = beats * beat;
        if (token != ".") {
          double frequency = 0.0;
          if (!NoteFrequency(token, frequency)) return Fail(error, lineOf("Notes"), "bad note " + token);
          double phase = 0.0;
          // Each note starts at phase 0 with a fresh envelope. Notes past the wave's end add
          // nothing but are still parsed, so a bad one there is reported.
          mixer.Add(at, noteLength, volume, pan, envelope, [&](size_t, double) {
            const double value = Oscillator(shape, phase);
            phase += frequency / rate;
            return value;
          });
        }
        at += noteLength;
      }
    } else {
      return Fail(error, sectionLine, "unknown section " + kind);
    }
    ++sectionLine;
  }
  // Without this check a misspelt setting would silently leave its default in force.
  for (const TextDataValue* value : description.GetValues()) {
    const std::string& key = value->GetName();
    if (key != "SampleRate" && key != "Channels" && key != "Bits" && key != "Duration" && key != "Volume") {
      return Fail(error, FindKeyLine(text, key), "unknown key " + key);
    }
  }
  wave.samples.resize(mix.size());
  // The gain applies to the finished sum, before clipping: voices adding up to 1.2 fit again with
  // a Volume of 0.5.
  for (size_t i = 0; i < mix.size(); ++i) wave.samples[i] = static_cast<float>(mix[i] * master);
  out = WritePcmWave(wave);
  return true;
}

void RegisterSoundBuilders(DataBuilderRegistry& registry) { registry.Add({".wav.tdf", ".wav", &BuildWave}); }
