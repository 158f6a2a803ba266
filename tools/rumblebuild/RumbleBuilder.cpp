/*
 * Turns a parsed rumble description into the bytes of a rumble pattern. Top-level keys and their
 * ranges are checked first, then each motor section in turn, and the output text is put together
 * after all checks have passed. The first problem found ends the build with a line number and a
 * message. The caller's output is assigned in one step at the end, so a failed build leaves it as
 * it was.
 */
#include "tools/rumblebuild/RumbleBuilder.h"

#include <cmath>
#include <set>
#include <string>

#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"

namespace {

// Returns false in every case, so a check can record its error and leave in one return statement.
bool Fail(DataBuildError& error, int line, const std::string& message) {
  error.line = line;
  error.message = message;
  return false;
}

// Tells an absent key from one that is present but equal to the default a getter would give.
bool Has(const TextData& section, const char* key) { return section.FindValue(key, true) != nullptr; }

// Checks the key names first, then the pattern, then the numbers, since which numbers are needed
// or allowed depends on the pattern.
bool CheckMotor(const TextData& motor, const std::string& text, int sectionLine, DataBuildError& error) {
  const auto lineOf = [&](const std::string& key) {
    // The search starts at the motor's own section, because both motors may use the same keys. A
    // key that is missing altogether has no line, so the section's line is reported instead.
    const int line = FindKeyLine(text, key, sectionLine);
    return line > 0 ? line : sectionLine;
  };
  static const std::set<std::string> kKeys = {"pattern",   "min",        "max",       "cyclelength", "cycleoffset",
                                              "sustain",   "attacktime", "decaytime", "sustaintime", "releasetime"};
  for (const TextDataValue* value : motor.GetValues()) {
    if (kKeys.count(ToLower(value->GetName())) == 0) return Fail(error, lineOf(value->GetName()), "unknown key " + value->GetName());
  }
  // A missing pattern becomes the empty string, which is not in the set, so it fails like a
  // misspelt one.
  const std::string pattern = ToLower(motor.GetString("pattern", ""));
  static const std::set<std::string> kPatterns = {"fixed",        "random",        "sine", "square",
                                                  "sawtoothleft", "sawtoothright", "adsr"};
  if (kPatterns.count(pattern) == 0) {
    return Fail(error, lineOf("pattern"), "pattern must be fixed, random, sine, square, sawtoothleft, sawtoothright or adsr");
  }
  for (const char* key : {"min", "max", "sustain"}) {
    const std::int32_t percent = motor.GetInt(key, 0);
    if (percent < 0 || percent > 100) return Fail(error, lineOf(key), std::string(key) + " must be 0..100");
  }
  // The prefix test covers both sawtoothleft and sawtoothright.
  const bool cyclic = pattern == "sine" || pattern == "square" || pattern.rfind("sawtooth", 0) == 0;
  // Written as a negated comparison so that a NaN is refused too; an absent length reads as 0 and
  // fails.
  if (cyclic && !(motor.GetFloat("cyclelength", 0.0) > 0.0)) {
    return Fail(error, lineOf("cyclelength"), pattern + " needs a cyclelength above 0");
  }
  for (const char* key : {"attacktime", "decaytime", "sustaintime", "releasetime"}) {
    if (!Has(motor, key)) continue;
    if (pattern != "adsr") return Fail(error, lineOf(key), std::string(key) + " belongs to adsr");
    if (!(motor.GetFloat(key, 0.0) >= 0.0)) return Fail(error, lineOf(key), std::string(key) + " must be 0 or more");
  }
  return true;
}

}  // namespace

bool BuildRumblePattern(const TextData& description, const DataBuildSource& source, std::vector<std::uint8_t>& out,
                        DataBuildError& error) {
  const std::string& text = source.text;
  for (const TextDataValue* value : description.GetValues()) {
    const std::string key = ToLower(value->GetName());
    if (key != "duration" && key != "samplerate" && key != "looped" && key != "version") {
      return Fail(error, FindKeyLine(text, value->GetName()), "unknown key " + value->GetName());
    }
  }
  if (Has(description, "Version") && description.GetInt("Version", 0) != 1) {
    return Fail(error, FindKeyLine(text, "Version"), "Version must be 1");
  }
  // An absent Duration reads as 0 and is refused below, which makes the key mandatory; SampleRate
  // falls back to 10.
  const double duration = description.GetFloat("Duration", 0.0);
  const std::int32_t rate = description.GetInt("SampleRate", 10);
  if (!(duration > 0.0)) return Fail(error, FindKeyLine(text, "Duration"), "Duration must be above 0");
  if (rate < 1 || rate > 1000) return Fail(error, FindKeyLine(text, "SampleRate"), "SampleRate must be 1..1000");
  // Part samples round up: 1.5 s at 20 a second is 30 samples, while 66 s at 1000 gives 66000 and
  // is refused. The product is a double, so a huge duration cannot wrap round an integer.
  if (std::ceil(rate * duration) > 65535.0) {
    return Fail(error, FindKeyLine(text, "Duration"), "more than 65535 samples");
  }
  std::set<std::string> motors;
  int line = 1;
  for (const auto& child : description.GetChildren()) {
    const std::string& name = child->GetName();
    line = FindKeyLine(text, name, line);
    // Section names must match in case, unlike the keys, which are lower-cased before comparison.
    if (name != "LeftMotor" && name != "RightMotor") return Fail(error, line, "unknown section " + name);
    if (!motors.insert(name).second) return Fail(error, line, "a second " + name);
    if (!CheckMotor(*child, text, line, error)) return false;
    // Moves the next search past this section's header, so that a repeated name is reported at its
    // second place.
    ++line;
  }
  // Duration is copied as the text in the description, not reformatted from the double; the rate
  // is written as a number, so the default of 10 appears even when the key was absent.
  std::string written = "Version = 1;\nDuration = " + description.GetString("Duration", "") +
                        ";\nSampleRate = " + std::to_string(rate) + ";\n";
  if (Has(description, "Looped")) written += std::string("Looped = ") + (description.GetBool("Looped", false) ? "true" : "false") + ";\n";
  for (const auto& child : description.GetChildren()) {
    if (!child->WriteSection(written, 0)) return Fail(error, FindKeyLine(text, child->GetName()), "cannot be written");
  }
  out.assign(written.begin(), written.end());
  return true;
}

void RegisterRumbleBuilders(DataBuilderRegistry& registry) {
  registry.Add({".rbl.tdf", ".rbl", &BuildRumblePattern});
}
