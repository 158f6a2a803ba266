/*
 * Turns parsed clip and camera path descriptions into an AnimBuilder, and from there into image
 * bytes. The readers return an empty optional on success or a Failure with line and reason, and
 * the first failure ends the reading; Finish converts that into the bool and DataBuildError the
 * callers see. Key text becomes Key lists, which Curve turns into constants or cubic segments. The
 * latest key time is collected along the way, so ReadDuration has to run last to use it as the
 * default.
 */
#include "tools/animbuild/ClipDescription.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "tools/modelbuild/DescriptionText.h"

namespace {

using namespace description_text;

struct Key {
  float time;
  float value;
};

// "time:value" pairs, times ascending (strictly when `strict`).
std::optional<std::vector<Key>> Keys(const std::string& text, bool strict) {
  std::vector<Key> keys;
  for (const std::string& word : Words(text)) {
    const size_t colon = word.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto time = Floats(word.substr(0, colon), 1);
    const auto value = Floats(word.substr(colon + 1), 1);
    if (!time || !value) return std::nullopt;
    // Curves need strict order because two keys at one time would make a segment of zero length.
    // Event keys may share a time, as in "0:0 1:1 1:0".
    if (!keys.empty() && ((*time)[0] < keys.back().time || (strict && (*time)[0] == keys.back().time))) {
      return std::nullopt;
    }
    keys.push_back({(*time)[0], (*value)[0]});
  }
  // Empty text is an error, so callers can use the first and last key without checking.
  if (keys.empty()) return std::nullopt;
  return keys;
}

// A constant for one key; otherwise one cubic segment per pair of keys, straight or with
// the slope of the neighbouring keys (flat at the ends).
AnimBuilder::Channel Curve(const std::vector<Key>& keys, bool smooth) {
  if (keys.size() == 1) return AnimBuilder::Channel::Constant(keys[0].value);
  const size_t n = keys.size();
  // The first and last slopes stay 0, which makes a smooth curve start and end flat.
  std::vector<float> slopes(n, 0.0f);
  if (smooth) {
    for (size_t k = 1; k + 1 < n; ++k) {
      // Slope in value per second across both neighbours: for keys 0:0 1:3 2:4 the middle one is
      // (4 - 0) / (2 - 0) = 2. Strictly rising times keep the divisor above 0.
      slopes[k] = (keys[k + 1].value - keys[k - 1].value) / (keys[k + 1].time - keys[k - 1].time);
    }
  }
  std::vector<float> times;
  std::vector<std::array<float, 4>> segments;
  for (size_t k = 0; k < n; ++k) times.push_back(keys[k].time);
  for (size_t k = 0; k + 1 < n; ++k) {
    const float v0 = keys[k].value;
    const float v1 = keys[k + 1].value;
    const float h = keys[k + 1].time - keys[k].time;
    if (!smooth) {
      // Coefficients run from the cubic term down to the constant, over a parameter going from 0
      // to 1 within the segment. Keys 0:1 2:5 give {0, 0, 4, 1}, which is 3 halfway.
      segments.push_back({0.0f, 0.0f, v1 - v0, v0});
      continue;
    }
    // Slopes are per second but the segment's parameter covers 0 to 1, so they are scaled by the
    // segment's length. Without this, neighbouring segments of different length would not meet
    // with the same slope.
    const float m0 = h * slopes[k];
    const float m1 = h * slopes[k + 1];
    // Cubic Hermite form: it equals v0 at 0 and v1 at 1, with slopes m0 and m1 there. For v0 = 0,
    // v1 = 1 and flat ends it is {-2, 3, 0, 0}, which is 0.5 halfway.
    segments.push_back({2.0f * v0 + m0 - 2.0f * v1 + m1, -3.0f * v0 - 2.0f * m0 + 3.0f * v1 - m1, m0, v0});
  }
  return AnimBuilder::Channel::Curve(std::move(times), std::move(segments));
}

// A constant has no keys and yields 0, which can't raise a running maximum that starts at 0.
float LastTime(const AnimBuilder::Channel& channel) { return channel.keys.empty() ? 0.0f : channel.keys.back(); }

std::optional<Failure> ReadDuration(const TextData& root, const Lines& lines, AnimBuilder& clip, float lastKey) {
  // The default is stored first, so a missing Duration needs no further work. A given Duration
  // replaces it even when it is shorter than the last key.
  clip.duration = lastKey;
  const TextDataValue* value = root.FindValue("Duration", true);
  if (value == nullptr) return std::nullopt;
  const auto f = Floats(value->GetText(), 1);
  if (!f || (*f)[0] < 0.0f) return Failure{lines.Of({}, "Duration"), "Duration is a number of seconds, 0 or more"};
  clip.duration = (*f)[0];
  return std::nullopt;
}

std::optional<Failure> ReadFlag(const TextData& section, const char* key, bool fallback, int line, bool& out) {
  // The fallback is set before anything can return, so out has a defined value on each path.
  out = fallback;
  const TextDataValue* value = section.FindValue(key, true);
  if (value == nullptr) return std::nullopt;
  const auto flag = Unsigned(value->GetText(), 1);
  if (!flag) return Failure{line, std::string(key) + " is 0 or 1"};
  out = *flag != 0;
  return std::nullopt;
}

std::optional<Failure> ReadTrack(const TextData& section, const Lines& lines, AnimBuilder::Track& track,
                                 float& lastKey) {
  auto at = [&](std::string_view key) { return lines.Of({"Tracks", section.GetName()}, key); };
  bool smooth = false;
  // Read ahead of the other keys because it applies to the whole section, wherever its line
  // stands.
  if (auto failure = ReadFlag(section, "Smooth", false, at("Smooth"), smooth)) return failure;
  // Channels default to 0, which as a scale would shrink the bone to nothing.
  for (int axis = 0; axis < 3; ++axis) track.scale[axis] = AnimBuilder::Channel::Constant(1.0f);
  std::array<AnimBuilder::Channel, 3>* groups[3] = {&track.translation, &track.rotation, &track.scale};
  static const char* const kGroups[3] = {"Translation", "Rotation", "Scale"};
  // Values are applied in turn and later ones overwrite earlier ones. Translation = 1 2 3 followed
  // by TranslationY = 0:0 1:5 keeps x and z constant and animates y.
  for (const TextDataValue* value : section.GetValues()) {
    const std::string& key = value->GetName();
    if (Same(key, "Smooth")) continue;
    // A key can end up in three states: channel set for one channel's keys, known with a null
    // channel for a whole group already stored, or neither for an unknown name.
    AnimBuilder::Channel* channel = Same(key, "Extra") ? &track.extra : nullptr;
    bool known = channel != nullptr;
    for (int g = 0; g < 3 && !known; ++g) {
      if (Same(key, kGroups[g])) {
        const auto f = Floats(value->GetText(), 3);
        if (!f) return Failure{at(key), key + " needs three numbers"};
        for (int axis = 0; axis < 3; ++axis) (*groups[g])[axis] = AnimBuilder::Channel::Constant((*f)[axis]);
        known = true;
        break;
      }
      for (int axis = 0; axis < 3; ++axis) {
        // Builds the full channel name to compare: group 1 with axis 1 is "RotationY".
        if (Same(key, std::string(kGroups[g]) + "XYZ"[axis])) channel = &(*groups[g])[axis];
      }
      known = channel != nullptr;
    }
    if (!known) return Failure{at(key), "unknown track key \"" + key + "\""};
    // A group key such as Rotation has already stored its three constants and has no time:value
    // list to parse.
    if (channel == nullptr) continue;
    const auto keys = Keys(value->GetText(), true);
    if (!keys) return Failure{at(key), key + " needs time:value keys with rising times"};
    *channel = Curve(*keys, smooth);
    lastKey = std::max(lastKey, LastTime(*channel));
  }
  return std::nullopt;
}

std::optional<Failure> ReadEvent(const TextData& section, const Lines& lines, AnimBuilder::EventTrack& event,
                                 float& lastKey) {
  auto at = [&](std::string_view key) { return lines.Of({"Events", section.GetName()}, key); };
  event.name = section.GetName();
  bool hasKeys = false;
  for (const TextDataValue* value : section.GetValues()) {
    const std::string& key = value->GetName();
    if (Same(key, "Keys")) {
      // Not strict, since event keys are stored as plain pairs and no segment is computed between
      // them.
      const auto keys = Keys(value->GetText(), false);
      if (!keys) return Failure{at(key), "Keys needs time:value keys in time order"};
      // A repeated Keys line replaces the earlier list instead of adding to it.
      event.keys.clear();
      for (const Key& k : *keys) event.keys.emplace_back(k.time, k.value);
      lastKey = std::max(lastKey, keys->back().time);
      hasKeys = true;
    } else if (Same(key, "Bone")) {
      char* end = nullptr;
      const long bone = std::strtol(value->GetText().c_str(), &end, 10);
      // The end pointer rejects text without digits and trailing characters. On overflow strtol
      // returns the largest or smallest long, which the range test then turns down.
      if (end == value->GetText().c_str() || *end != '\0' || bone < -1 || bone > 0xFFFF) {
        return Failure{at(key), "Bone is a bone index (or -1)"};
      }
      event.bone = static_cast<int32_t>(bone);
    } else if (Same(key, "Flags")) {
      const auto flags = Unsigned(value->GetText(), 0xFFFFFFFFu);
      if (!flags) return Failure{at(key), "Flags is a number"};
      event.flags = *flags;
    } else {
      return Failure{at(key), "unknown event key \"" + key + "\""};
    }
  }
  if (!hasKeys) return Failure{lines.Of({"Events", section.GetName()}), "event \"" + event.name + "\" has no Keys"};
  return std::nullopt;
}

std::optional<Failure> ReadClip(const TextData& root, const Lines& lines, AnimBuilder& clip) {
  // Unknown keys and sections are refused before anything is read, so a misspelled name is
  // reported instead of being ignored.
  for (const TextDataValue* value : root.GetValues()) {
    if (!Same(value->GetName(), "Duration")) {
      return Failure{lines.Of({}, value->GetName()), "unknown key \"" + value->GetName() + "\""};
    }
  }
  for (const auto& child : root.GetChildren()) {
    if (!Same(child->GetName(), "Tracks") && !Same(child->GetName(), "Events")) {
      return Failure{lines.Of({child->GetName()}), "unknown section [" + child->GetName() + "]"};
    }
  }
  // Shared by all tracks and events, so the default duration covers whichever ends last.
  float lastKey = 0.0f;
  if (const TextData* tracks = root.FindSection("Tracks", true)) {
    for (const auto& section : tracks->GetChildren()) {
      AnimBuilder::Track track;
      if (auto failure = ReadTrack(*section, lines, track, lastKey)) return failure;
      // Section order becomes track order, and so decides which index each track has in the image.
      clip.tracks.push_back(std::move(track));
    }
  }
  if (const TextData* events = root.FindSection("Events", true)) {
    for (const auto& section : events->GetChildren()) {
      AnimBuilder::EventTrack event;
      if (auto failure = ReadEvent(*section, lines, event, lastKey)) return failure;
      clip.events.push_back(std::move(event));
    }
  }
  if (clip.tracks.empty() && clip.events.empty()) return Failure{1, "a clip needs [Tracks] or [Events]"};
  return ReadDuration(root, lines, clip, lastKey);
}

std::optional<Failure> ReadCameraPath(const TextData& root, const Lines& lines, AnimBuilder& clip) {
  for (const TextDataValue* value : root.GetValues()) {
    const std::string& key = value->GetName();
    if (!Same(key, "Duration") && !Same(key, "Smooth") && !Same(key, "Key")) {
      return Failure{lines.Of({}, key), "unknown key \"" + key + "\""};
    }
  }
  if (!root.GetChildren().empty()) {
    return Failure{lines.Of({root.GetChildren().front()->GetName()}), "a camera path has no sections"};
  }
  // Smooth by default, unlike a clip's tracks.
  bool smooth = true;
  if (auto failure = ReadFlag(root, "Smooth", true, lines.Of({}, "Smooth"), smooth)) return failure;
  // Per channel (translation x, y, z, rotation x, y, z) its keys.
  std::vector<Key> channels[6];
  // Key appears many times under one name, so its line is looked up by occurrence. The counter
  // advances only on Key values, keeping it in step with them.
  int occurrence = 0;
  for (const TextDataValue* value : root.GetValues()) {
    if (!Same(value->GetName(), "Key")) continue;
    const int line = lines.Of({}, "Key", occurrence++);
    const auto f = Floats(value->GetText(), 7);
    if (!f) return Failure{line, "Key needs time x y z rx ry rz"};
    // The six channels are filled together, so the first one's last time speaks for all of them.
    if (!channels[0].empty() && (*f)[0] <= channels[0].back().time) return Failure{line, "key times must rise"};
    // Number 0 is the time and number c + 1 belongs to channel c. "2 1 0 0 0 1.5 0" gives channel
    // 4, rotation y, the key 2:1.5.
    for (int c = 0; c < 6; ++c) channels[c].push_back({(*f)[0], (*f)[c + 1]});
  }
  if (channels[0].empty()) return Failure{1, "a camera path needs at least one Key"};
  AnimBuilder::Track track;
  for (int axis = 0; axis < 3; ++axis) {
    track.translation[axis] = Curve(channels[axis], smooth);
    track.rotation[axis] = Curve(channels[axis + 3], smooth);
    track.scale[axis] = AnimBuilder::Channel::Constant(1.0f);
  }
  clip.tracks.push_back(std::move(track));
  // Takes the time from the keys as read, not from the finished curves: a single Key at time 4
  // becomes constants without keys, yet still gives a duration of 4.
  return ReadDuration(root, lines, clip, channels[0].back().time);
}

// On success the error is left untouched.
bool Finish(const std::optional<Failure>& failure, DataBuildError& error) {
  if (!failure) return true;
  error.line = failure->line;
  error.message = failure->message;
  return false;
}

}  // namespace

// The text has to be the one the description was parsed from, since error lines are looked up in
// it. The clip is reset first, and after a failure it may hold the parts read so far.
bool ReadClipDescription(const TextData& description, const std::string& text, AnimBuilder& clip,
                         DataBuildError& error) {
  clip = AnimBuilder();
  return Finish(ReadClip(description, Lines(text), clip), error);
}

bool ReadCameraPathDescription(const TextData& description, const std::string& text, AnimBuilder& clip,
                               DataBuildError& error) {
  clip = AnimBuilder();
  return Finish(ReadCameraPath(description, Lines(text), clip), error);
}

// The output is assigned only after the whole description was read, so a failure leaves it as it
// was.
bool BuildClipDescription(const TextData& description, const DataBuildSource& source,
                          std::vector<std::uint8_t>& out, DataBuildError& error) {
  AnimBuilder clip;
  if (!ReadClipDescription(description, source.text, clip, error)) return false;
  out = clip.Build();
  return true;
}

bool BuildCameraPathDescription(const TextData& description, const DataBuildSource& source,
                                std::vector<std::uint8_t>& out, DataBuildError& error) {
  AnimBuilder clip;
  if (!ReadCameraPathDescription(description, source.text, clip, error)) return false;
  out = clip.Build();
  return true;
}

// Both builders have the same signature, so the registry can hold them as plain function pointers
// beside their input and output suffixes.
void RegisterClipBuilders(DataBuilderRegistry& registry) {
  registry.Add({".anim.tdf", ".anim", &BuildClipDescription});
  registry.Add({".campath.tdf", ".campath", &BuildCameraPathDescription});
}
