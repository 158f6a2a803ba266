/*
 * Parses the text form of a particle effect into a FlyDescription and offers it to the data
 * builder. ReadFlyDescription handles the effect-wide values and hands each Emitter section to
 * ReadEmitter, which starts from the default definition and overwrites only what the section
 * names. Parse errors travel up as a short reason and a false result. BuildFlyEffect picks the key
 * out of that reason to find a line number, so the wording of the messages is part of the contract
 * between these functions.
 */
#include "tools/flybuild/FlyDescriptionReader.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"

namespace {

// Stops quietly at the first thing that is not a number: "1 2 x 3" gives two values. Callers that
// need a fixed amount have to check the size.
std::vector<float> Numbers(const std::string& text) {
  std::vector<float> numbers;
  std::istringstream in(text);
  float value = 0.0f;
  while (in >> value) numbers.push_back(value);
  return numbers;
}

bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

// Whole numbers in decimal or "0x" hexadecimal.
bool ReadWord(const std::string& text, uint32_t& out) {
  char* end = nullptr;
  // Base 0 lets the prefix choose the base, so "0x50" gives 80. Reading ends at the first
  // character that is no digit, and only text with no number at its start is refused below.
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (end == text.c_str()) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

bool ReadForce(const std::string& text, FlyForceDescription& force) {
  const std::vector<float> n = Numbers(text);
  if (n.empty()) return false;
  force.type = static_cast<uint32_t>(n[0]);
  // Each type's parameters start at its own word of the record.
  static constexpr int kFirstWord[5] = {0, 3, 7, 9, 17};
  // An unknown type has no block of its own, so its numbers fill the record from word 0.
  const int first = force.type < 5 ? kFirstWord[force.type] : 0;
  // "1 0 0.5 0 2" is type 1, so its four numbers go to words 3..6. Missing numbers leave zeros,
  // and numbers past word 22 are dropped.
  for (size_t i = 1; i < n.size() && first + i - 1 < 23; ++i) force.words[first + i - 1] = n[i];
  return true;
}

bool ReadController(const TextData& section, FlyControllerDescription& controller, std::string& error) {
  controller.target = static_cast<uint16_t>(section.GetInt("Target", 0));
  controller.kind = static_cast<uint16_t>(section.GetInt("Kind", 2));
  controller.loop = static_cast<uint16_t>(section.GetInt("Loop", 0));
  controller.channels = static_cast<uint16_t>(section.GetInt("Channels", 1));
  for (int channel = 0; channel < 3; ++channel) {
    const std::vector<float> n = Numbers(section.GetString("Keys" + std::to_string(channel), ""));
    // A missing list is empty and passes as zero keys. The reason has to begin with "keys ", since
    // BuildFlyEffect recognises it by that.
    if (n.size() % 4 != 0) return error = "keys come in fours (time value in out)", false;
    for (size_t i = 0; i < n.size(); i += 4) controller.keys[channel].push_back({n[i], n[i + 1], n[i + 2], n[i + 3]});
  }
  return true;
}

// A named list of exactly `count` numbers into `out`, when the value is there.
bool ReadFloats(const TextData& section, const char* name, float* out, size_t count, std::string& error) {
  const TextDataValue* value = section.FindValue(name, true);
  // An absent value counts as success and leaves out untouched, which is how the defaults survive.
  if (value == nullptr) return true;
  const std::vector<float> n = Numbers(value->GetText());
  if (n.size() != count) return error = std::string("bad ") + name + " in " + section.GetName(), false;
  for (size_t i = 0; i < count; ++i) out[i] = n[i];
  return true;
}

bool ReadVectors(const TextData& section, const char* name, Vector3* out, size_t count, std::string& error) {
  // Room for two vectors, so count must not exceed 2.
  float values[6] = {};
  const TextDataValue* value = section.FindValue(name, true);
  // ReadFloats also returns true for an absent value. Without this test the zeros in values would
  // then overwrite defaults such as the white colour.
  if (value == nullptr) return true;
  if (!ReadFloats(section, name, values, count * 3, error)) return false;
  for (size_t i = 0; i < count; ++i) out[i] = {values[i * 3], values[i * 3 + 1], values[i * 3 + 2]};
  return true;
}

bool ReadEmitter(const TextData& section, FlyEmitterDescription& emitter, std::string& error) {
  FFlyEmitterDef& def = emitter.definition;
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // Each chain stops at its first failure, so error names that value. Both chains run before the
  // check below; if both fail, the reason from the second one remains.
  const bool vectors = ReadVectors(section, "Position", &emitter.position, 1, error) &&
                       ReadFloats(section, "Rotation", rotation, 4, error) &&
                       ReadVectors(section, "Offset", def.offset, 2, error) &&
                       ReadVectors(section, "Angles", def.rotation, 2, error) &&
                       ReadVectors(section, "Pivot", &def.pivot, 1, error) &&
                       ReadVectors(section, "Colour", def.colour, 2, error) &&
                       ReadVectors(section, "EndColour", def.endColour, 2, error) &&
                       ReadVectors(section, "Normal", &def.fixedNormal, 1, error) &&
                       ReadVectors(section, "Acceleration", &def.constantAcceleration, 1, error);
  const bool ranges = ReadFloats(section, "Bounds", def.staticBounds, 6, error) &&
                      ReadFloats(section, "MaxSize", &def.staticMaxSize, 1, error) &&
                      ReadFloats(section, "A", def.surfaceA, 2, error) && ReadFloats(section, "B", def.surfaceB, 2, error) &&
                      ReadFloats(section, "Rate", def.spawnRate, 2, error) &&
                      ReadFloats(section, "Life", def.lifetime, 2, error) &&
                      ReadFloats(section, "Cone", def.coneAngle, 2, error) &&
                      ReadFloats(section, "Speed", def.speed, 2, error) &&
                      ReadFloats(section, "Alpha", def.alpha, 2, error) &&
                      ReadFloats(section, "Frame", def.frame, 2, error) &&
                      ReadFloats(section, "Size", def.size, 2, error) &&
                      ReadFloats(section, "EndAlpha", def.endAlpha, 2, error) &&
                      ReadFloats(section, "EndFrame", def.endFrame, 2, error) &&
                      ReadFloats(section, "EndSize", def.endSize, 2, error);
  if (!vectors || !ranges) return false;
  // With no Rotation in the section this is 0 0 0 1, the quaternion that does not turn.
  emitter.rotation = Quaternion(rotation[0], rotation[1], rotation[2], rotation[3]);

  const struct {
    const char* name;
    uint32_t* field;
  } words[] = {{"Surface", &def.surfaceType},
               {"Flags", &def.flags},
               {"MaxParticles", &def.maxParticles},
               {"Burst", &def.initialBurst}};
  for (const auto& word : words) {
    const TextDataValue* value = section.FindValue(word.name, true);
    if (value != nullptr && !ReadWord(value->GetText(), *word.field)) return error = std::string("bad ") + word.name, false;
  }

  // Textures and forces may repeat, so the section's values are walked in order here instead of
  // being looked up by name.
  for (const TextDataValue* value : section.GetValues()) {
    if (value->GetName() == "Texture") emitter.textures.push_back(value->GetText());
    if (value->GetName() == "Force") {
      FlyForceDescription force;
      if (!ReadForce(value->GetText(), force)) return error = "bad Force in " + section.GetName(), false;
      emitter.forces.push_back(force);
    }
  }
  for (const std::unique_ptr<TextData>& child : section.GetChildren()) {
    if (child->GetName() != "Controller") continue;
    FlyControllerDescription controller;
    if (!ReadController(*child, controller, error)) return false;
    emitter.definition.SetKind(controller.target, controller.kind);
    emitter.controllers.push_back(std::move(controller));
  }
  // Runs after the controllers so that an explicit KindN has the last word. With a Controller of
  // Target 5 and Kind 2 plus Kind5 = 1, SetKind gets 2 and then 1 for target 5, while the
  // controller record keeps its 2.
  for (int target = 1; target <= FFlyEmitterDef::kTargetCount; ++target) {
    const TextDataValue* value = section.FindValue("Kind" + std::to_string(target), true);
    uint32_t kind = 0;
    if (value == nullptr) continue;
    if (!ReadWord(value->GetText(), kind)) return error = "bad Kind" + std::to_string(target), false;
    emitter.definition.SetKind(target, kind);
  }
  return true;
}

}  // namespace

bool ReadFlyDescription(const TextData& source, FlyDescription& description, std::string* error) {
  // Drops whatever the caller's object held. After a failure it holds the parts read so far.
  description = FlyDescription{};
  const TextDataValue* flags = source.FindValue("Flags", true);
  if (flags != nullptr && !ReadWord(flags->GetText(), description.flags)) return Fail(error, "bad Flags");
  description.duration = static_cast<float>(source.GetFloat("Duration", 0.0));
  for (const TextDataValue* value : source.GetValues()) {
    if (value->GetName() != "Force") continue;
    FlyForceDescription force;
    if (!ReadForce(value->GetText(), force)) return Fail(error, "bad effect Force");
    description.forces.push_back(force);
  }
  for (const std::unique_ptr<TextData>& child : source.GetChildren()) {
    if (child->GetName() != "Emitter") continue;
    FlyEmitterDescription emitter;
    // ReadEmitter needs a string to write to, while the caller's error may be null; Fail does that
    // check.
    std::string problem;
    if (!ReadEmitter(*child, emitter, problem)) return Fail(error, problem);
    description.emitters.push_back(std::move(emitter));
  }
  return true;
}

bool BuildFlyEffect(const TextData& description, const DataBuildSource& source, std::vector<uint8_t>& out,
                    DataBuildError& error) {
  FlyDescription fly;
  std::string problem;
  if (!ReadFlyDescription(description, fly, &problem)) {
    // The reasons name the value: "bad <Key> ...", or the keys of a controller.
    std::string key = problem.rfind("keys ", 0) == 0 ? "Keys0" : "";
    if (problem.rfind("bad ", 0) == 0) {
      // "bad Rate in Emitter" yields "Rate". In "bad Flags" no second space is found, the length
      // becomes huge, and substr cuts it at the end of the text.
      key = problem.substr(4, problem.find(' ', 4) - 4);
      // An effect-wide force is reported as "bad effect Force", where the second word is not the
      // key.
      if (key == "effect") key = "Force";
    }
    error.line = key.empty() ? 0 : FindKeyLine(source.text, key);
    error.message = problem;
    return false;
  }
  // out is assigned only on success, so a failed build leaves the caller's bytes alone.
  out = FlyBuilder::Build(fly);
  return true;
}

void RegisterFlyBuilders(DataBuilderRegistry& registry) { registry.Add({".fly.tdf", ".fly", &BuildFlyEffect}); }
