/*
 * Compiles one HLSL entry point to desktop GLSL by running glslangValidator and then spirv-cross
 * on files in a temporary folder. The SPIR-V between the two steps is reflected to learn the
 * registers and vertex inputs. The GLSL is then rewritten line by line, so that its bindings and
 * input locations follow the numbering recorded in the blob. The order matters: the rewriting
 * needs both the reflection and the blob's stage, and the vertex inputs are renumbered in the text
 * that the binding pass has produced.
 */
#include "tools/shaderbuild/ShaderCompiler.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <system_error>

#include "platform/Process.h"
#include "tools/shaderbuild/SpirvReflection.h"

#ifndef TORVA_GLSLANG_PATH
// Used unless the build defines its own path; a request can still replace it at run time.
#define TORVA_GLSLANG_PATH "/usr/bin/glslangValidator"
#endif
#ifndef TORVA_SPIRV_CROSS_PATH
#define TORVA_SPIRV_CROSS_PATH "/usr/bin/spirv-cross"
#endif

using platform::GpuShaderStage;

namespace {

// A combined sampler's name is this prefix, then the texture's name, then the sampler's, with
// nothing to mark where one ends and the next begins.
constexpr std::string_view kCombinedPrefix = "SPIRV_Cross_Combined";
constexpr std::string_view kDummySampler = "SPIRV_Cross_DummySampler";

// A private folder under the system temporary folder, removed with everything in it.
class TempFolder {
public:
  // mkdtemp fills in the X characters in place, hence the writable string. On failure path_ stays
  // empty, which is what Valid reports and what keeps the destructor from removing anything.
  TempFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "torva-shaderbuild-XXXXXX").string();
    if (ec) pattern = "/tmp/torva-shaderbuild-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    if (path_.empty()) return;
    // The error_code overload reports a failed removal through ec instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the folder while the other object still used it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool Valid() const { return !path_.empty(); }
  std::string File(const char* name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

const char* GlslangStage(GpuShaderStage stage) {
  switch (stage) {
    case GpuShaderStage::Vertex: return "vert";
    case GpuShaderStage::Geometry: return "geom";
    case GpuShaderStage::Pixel: return "frag";
  }
  return "vert";
}

std::uint32_t TextureUnitLimit(GpuShaderStage stage) {
  // Pixel units 0-31, vertex 32-47, geometry 48-79 (see GpuTextureUnitBase).
  return stage == GpuShaderStage::Vertex ? 16u : 32u;
}

// Carriage returns are trimmed too, so lines ending in CR LF parse the same way.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The layout qualifiers of a declaration without its binding, with `binding` put first.
std::string Layout(const std::string& qualifiers, std::uint32_t binding) {
  // With binding 5, "binding = 3, std140" becomes "layout(binding = 5, std140)"; empty qualifiers
  // give "layout(binding = 5)".
  std::string result = "layout(binding = " + std::to_string(binding);
  std::istringstream in(qualifiers);
  for (std::string part; std::getline(in, part, ',');) {
    part = Trim(part);
    if (!part.empty() && part.rfind("binding", 0) != 0) result += ", " + part;
  }
  return result + ")";
}

// Tries each texture name as a prefix of the rest and looks for a sampler with the remaining name.
// Exactly one split must fit: with textures "a" and "ab" and samplers "bc" and "c", the rest "abc"
// fits twice and is refused, since the slots would be a guess.
bool MatchCombinedSampler(const std::string& name, const SpirvReflection& reflection,
                          platform::GpuShaderSampler& sampler, std::string& error) {
  if (name.rfind(kCombinedPrefix, 0) != 0) {
    error = "sampler \"" + name + "\" is not a combined texture and sampler";
    return false;
  }
  const std::string rest = name.substr(kCombinedPrefix.size());
  int matches = 0;
  for (const SpirvReflection::Resource& texture : reflection.textures) {
    if (rest.rfind(texture.name, 0) != 0) continue;
    const std::string samplerName = rest.substr(texture.name.size());
    if (samplerName == kDummySampler) {
      // Fetches without a sampler; the sampler slot's state is never consulted.
      sampler.textureSlot = texture.slot;
      sampler.samplerSlot = 0;
      sampler.dimension = texture.dimension;
      ++matches;
    }
    for (const SpirvReflection::Resource& state : reflection.samplers) {
      if (state.name != samplerName) continue;
      sampler.textureSlot = texture.slot;
      sampler.samplerSlot = state.slot;
      sampler.dimension = texture.dimension;
      ++matches;
    }
  }
  if (matches != 1) {
    error = "combined sampler \"" + name + "\" does not name exactly one texture and sampler";
    return false;
  }
  sampler.name = name;
  return true;
}

}  // namespace

ShaderCompileRequest::ShaderCompileRequest() : glslangPath(TORVA_GLSLANG_PATH), spirvCrossPath(TORVA_SPIRV_CROSS_PATH) {}

// Leaves the stage unchanged when the text is not recognised.
bool ParseShaderStage(const std::string& text, GpuShaderStage& stage) {
  if (text == "vs" || text == "vertex") {
    stage = GpuShaderStage::Vertex;
  } else if (text == "ps" || text == "pixel") {
    stage = GpuShaderStage::Pixel;
  } else if (text == "gs" || text == "geometry") {
    stage = GpuShaderStage::Geometry;
  } else {
    return false;
  }
  return true;
}

// Needs blob.stage set beforehand, as bindings and unit limits depend on it. The two lists are
// cleared at the start and may be partly filled on failure, whereas blob.glsl is replaced only on
// success.
bool ApplyGlslBindings(const std::string& glsl, const SpirvReflection& reflection, platform::GpuShaderBlob& blob,
                       std::string& error) {
  std::istringstream in(glsl);
  std::string result;
  blob.constantBuffers.clear();
  blob.samplers.clear();
  for (std::string line; std::getline(in, line);) {
    const std::string trimmed = Trim(line);
    std::string qualifiers;
    std::string declaration = trimmed;
    if (trimmed.rfind("layout(", 0) == 0) {
      const std::size_t close = trimmed.find(')');
      if (close == std::string::npos) {
        error = "unexpected GLSL line \"" + trimmed + "\"";
        return false;
      }
      // 7 is the length of "layout(". From "layout(binding = 0, std140) uniform Globals" this
      // takes "binding = 0, std140" and leaves "uniform Globals", two words, to be read as a
      // block.
      qualifiers = trimmed.substr(7, close - 7);
      declaration = Trim(trimmed.substr(close + 1));
    }
    const std::vector<std::string> words = Words(declaration);
    if (words.empty() || words[0] != "uniform") {
      // Copies the untrimmed line, so everything but uniform declarations keeps its indentation.
      result += line + "\n";
      continue;
    }
    if (words.size() == 2) {  // a uniform block; its members follow on the next lines
      const platform::GpuShaderConstantBuffer* found = nullptr;
      for (const platform::GpuShaderConstantBuffer& buffer : reflection.constantBuffers) {
        if (buffer.name == words[1]) found = &buffer;
      }
      if (found == nullptr) {
        error = "uniform block \"" + words[1] + "\" is not a constant buffer with a register";
        return false;
      }
      // Buffers are recorded as their blocks turn up in the GLSL, so one that is reflected but not
      // declared there is left out.
      blob.constantBuffers.push_back(*found);
      result += Layout(qualifiers, platform::GpuConstantBufferBinding(blob.stage, found->slot)) + " uniform " +
                words[1] + "\n";
    } else if (words.size() == 3 && words[2].size() > 1 && words[2].back() == ';') {
      // Three words such as "uniform sampler2D name;", with the semicolon cut off before the
      // lookup.
      platform::GpuShaderSampler sampler;
      if (!MatchCombinedSampler(words[2].substr(0, words[2].size() - 1), reflection, sampler, error)) return false;
      const std::uint32_t index = static_cast<std::uint32_t>(blob.samplers.size());
      if (index >= TextureUnitLimit(blob.stage)) {
        error = "too many texture and sampler pairs for one stage";
        return false;
      }
      // Units follow the order of declaration, one for each texture and sampler pair, so a texture
      // used with two samplers takes two units. The second pair of a vertex shader has index 1 and
      // gets unit 33.
      sampler.unit = platform::GpuTextureUnitBase(blob.stage) + index;
      result += Layout(qualifiers, sampler.unit) + " uniform " + words[1] + " " + words[2] + "\n";
      blob.samplers.push_back(std::move(sampler));
    } else {
      error = "unexpected uniform declaration \"" + trimmed + "\"";
      return false;
    }
  }
  blob.glsl = std::move(result);
  return true;
}

namespace {

// The compiler numbers vertex inputs in declaration order, counting those the entry point
// does not read; GL offers as few as 16 attribute locations, so the inputs that are read
// are renumbered 0..n-1 (the reflection keeps each one's semantic).
bool CompactVertexInputs(platform::GpuShaderBlob& blob, std::string& error) {
  // Maps old locations to new ones. The map iterates in ascending order, so inputs keep their
  // relative order: locations 0, 3 and 5 become 0, 1 and 2.
  std::map<std::uint32_t, std::uint32_t> compact;
  for (const platform::GpuShaderInput& input : blob.inputs) compact.emplace(input.location, 0u);
  std::uint32_t next = 0;
  for (auto& [location, renumbered] : compact) renumbered = next++;
  // The reflected inputs and the GLSL text below must be renumbered from the same map, or the
  // blob's list would point at the wrong attributes.
  for (platform::GpuShaderInput& input : blob.inputs) input.location = compact[input.location];

  constexpr std::string_view kPrefix = "layout(location = ";
  std::istringstream in(blob.glsl);
  std::string result;
  std::string line;
  while (std::getline(in, line)) {
    // Matching ") in " singles out inputs; outputs with a location pass through unchanged. With
    // the map above, "layout(location = 5) in vec4 x;" gets location 2.
    const std::size_t close = line.find(") in ");
    if (line.starts_with(kPrefix) && close != std::string::npos) {
      const std::string number = line.substr(kPrefix.size(), close - kPrefix.size());
      char* end = nullptr;
      const unsigned long location = std::strtoul(number.c_str(), &end, 10);
      const auto found = compact.find(static_cast<std::uint32_t>(location));
      // The text must be a number in full, and one that the reflection lists. An unlisted input
      // has no semantic to bind it by, so it fails the build.
      if (number.empty() || *end != '\0' || found == compact.end()) {
        error = "vertex input \"" + line + "\" is not in the reflection";
        return false;
      }
      line = std::string(kPrefix) + std::to_string(found->second) + line.substr(close);
    }
    result += line;
    result += '\n';
  }
  blob.glsl = std::move(result);
  return true;
}

}  // namespace

// Builds the result in a local blob and moves it out at the end, so the caller's blob is untouched
// on failure. Each failure message starts with the entry point and source path.
bool CompileShader(const ShaderCompileRequest& request, platform::GpuShaderBlob& blob, std::string& error) {
  const std::string label = request.entryPoint + " (" + request.sourcePath + ")";
  auto fail = [&](const std::string& message) {
    // The right-hand side is complete before the assignment, so callers may pass error itself as
    // the message.
    error = label + ": " + message;
    return false;
  };
  if (request.entryPoint.empty()) return fail("no entry point given");
  // Its destructor removes the intermediate files on every return below.
  TempFolder temp;
  if (!temp.Valid()) return fail("cannot create a temporary folder");
  const std::string spirvPath = temp.File("shader.spv");
  const std::string glslPath = temp.File("shader.glsl");

  const std::string& glslang = request.glslangPath;
  // To glslangValidator a bare "-D" means that the input is HLSL, "-V" asks for SPIR-V, and "-S"
  // and "-e" name the stage and entry point.
  std::vector<std::string> args = {"-D", "-V", "-S", GlslangStage(request.stage), "-e", request.entryPoint,
                                   "-fhlsl_functionality1"};
  for (const std::string& dir : request.includeDirs) args.push_back("-I" + dir);
  // Joined into one argument, because a separate "-D" would be read as the HLSL switch and not as
  // a macro definition.
  for (const std::string& define : request.defines) args.push_back("-D" + define);
  args.insert(args.end(), {"-o", spirvPath, request.sourcePath});
  std::string output;
  int status = 0;
  if (!platform::RunChild(glslang, args, output, status)) return fail("cannot run " + glslang);
  if (status != 0) return fail("glslangValidator failed (status " + std::to_string(status) + "):\n" + output);
  // Reached only with status 0, so the message is looked for in the output rather than relying on
  // the status alone.
  if (output.find("Entry point not found") != std::string::npos) {
    return fail("entry point \"" + request.entryPoint + "\" not found");
  }

  std::string spirv;
  if (!ReadWholeFile(spirvPath, spirv) || spirv.empty()) return fail("glslangValidator wrote no SPIR-V");
  SpirvReflection reflection;
  if (!ReflectSpirv(reinterpret_cast<const std::uint8_t*>(spirv.data()), spirv.size(), request.entryPoint,
                    request.stage, reflection, error)) {
    return fail(error);
  }

  const std::string& spirvCross = request.spirvCrossPath;
  // Asks for desktop GLSL 450. Whatever bindings spirv-cross writes on uniforms are replaced by
  // ApplyGlslBindings.
  args = {spirvPath, "--no-es", "--version", "450", "--combined-samplers-inherit-bindings",
          "--no-support-nonzero-baseinstance", "--output", glslPath};
  if (!platform::RunChild(spirvCross, args, output, status)) return fail("cannot run " + spirvCross);
  if (status != 0) return fail("spirv-cross failed (status " + std::to_string(status) + "):\n" + output);
  std::string glsl;
  if (!ReadWholeFile(glslPath, glsl) || glsl.empty()) return fail("spirv-cross wrote no GLSL");

  platform::GpuShaderBlob result;
  result.stage = request.stage;
  result.entryPoint = request.entryPoint;
  // Set before CompactVertexInputs, which renumbers this list along with the text; for other
  // stages it stays empty.
  if (request.stage == GpuShaderStage::Vertex) result.inputs = reflection.inputs;
  if (!ApplyGlslBindings(glsl, reflection, result, error)) return fail(error);
  if (request.stage == GpuShaderStage::Vertex && !CompactVertexInputs(result, error)) return fail(error);
  blob = std::move(result);
  error.clear();
  return true;
}
