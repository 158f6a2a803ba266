#include "render/shaders/ShaderCache.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "foundation/CWorkQueue.h"
#include "foundation/ChildProcess.h"
#include "foundation/File.h"
#include "foundation/FileHandler.h"
#include "foundation/FileSystem.h"
#include "foundation/LittleEndian.h"
#include "foundation/TextData.h"
#include "platform/GpuDevice.h"
#include "render/device/RenderContext.h"
#include "render/shaders/ShaderConstants.h"
#include "render/device/TorvaRenderer.h"

namespace {

constexpr const char* kCacheFileName = "shsader_cache.bin";
constexpr const char* kUberShaderName = "UberPS";
constexpr std::uint32_t kBlendModeCount = 13;
// Per shader: tag, variant count, name; per variant: key, size.
constexpr std::size_t kShaderHeaderBytes = 4 + 4 + ShaderCache::kNameBytes;
constexpr std::size_t kVariantEntryBytes = 8 + 4;

// One float4 register of the pixel constants' CPU copy (host order, as the context writes it).
void ReadPixelRegister(const RenderContext& context, const char* variable, std::uint32_t words[4]) {
  words[0] = words[1] = words[2] = words[3] = 0;
  const ConstantBuffer& buffer = context.GetConstantBuffer(kPSConst);
  const int reg = FindShaderConstantRegister(kPSConst, variable);
  const std::size_t offset = static_cast<std::size_t>(reg) * kShaderRegisterBytes;
  if (reg < 0 || offset + kShaderRegisterBytes > buffer.data.size()) return;
  std::memcpy(words, buffer.data.data() + offset, kShaderRegisterBytes);
}

std::uint64_t LightTypeBits(const std::uint8_t (&types)[PixelShaderLights::kCount]) {
  std::uint64_t bits = 0;
  for (int i = 0; i < PixelShaderLights::kCount; ++i) bits |= std::uint64_t{types[i] & 3u} << (2 * i);
  return bits;
}

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t ReadU64(const std::uint8_t* p) { return std::uint64_t{ReadU32(p)} | std::uint64_t{ReadU32(p + 4)} << 32; }

bool ReadWholeFile(std::string_view path, std::vector<std::uint8_t>& bytes) {
  File file;
  if (!file.OpenRead(path)) return false;
  const std::int32_t size = file.GetSize();
  bytes.assign(static_cast<std::size_t>(size > 0 ? size : 0), 0);
  const std::int32_t read = size > 0 ? file.Read(bytes.data(), size) : 0;
  if (read != size) {
    // File::Read reports a read that delivers nothing; a short one is reported here.
    if (read > 0) ReportFileReadError(path);
    bytes.resize(static_cast<std::size_t>(read > 0 ? read : 0));
  }
  return true;
}

}  // namespace

// --- Key ---

std::uint64_t BuildPixelShaderKey(const RenderContext& context, const PixelShaderLights& lights) {
  std::uint64_t key = LightTypeBits(lights.objectLights);
  key |= LightTypeBits(lights.shadowLights) << 16;
  // gFeatures reaches its registers only later in the flush, so the pending switches count.
  for (int k = 0; k < RenderContext::kMapCount; ++k) {
    if (context.features[k] != 0) key |= std::uint64_t{1} << (32 + k);
  }
  std::uint32_t material[4];
  ReadPixelRegister(context, "gMaterial", material);
  const std::uint32_t blendMode = material[1];
  if (blendMode < kBlendModeCount) key |= std::uint64_t{blendMode} << 40;
  float specularPower = 0.0f;
  std::memcpy(&specularPower, &material[3], sizeof(specularPower));
  if (specularPower > 0.0f) key |= std::uint64_t{1} << 44;
  std::uint32_t alphaTest[4];
  ReadPixelRegister(context, "gAlphaTest", alphaTest);
  if (alphaTest[0] & 1u) key |= std::uint64_t{1} << 45;
  return key;
}

std::string MakeShaderKeyText(std::uint64_t key) {
  char text[17];
  std::snprintf(text, sizeof(text), "%08x%08x", static_cast<unsigned>(key >> 32), static_cast<unsigned>(key));
  return text;
}

std::vector<std::string> MakeShaderKeyDefines(std::uint64_t key) {
  return {
      "UBER_LIGHT_TYPES=" + std::to_string(key & 0xFFFF),
      "UBER_SHADOW_TYPES=" + std::to_string((key >> 16) & 0xFFFF),
      "UBER_FEATURES=" + std::to_string((key >> 32) & 0xFF),
      "UBER_BLEND_MODE=" + std::to_string((key >> 40) & 0xF),
      "UBER_SPECULAR=" + std::to_string((key >> 44) & 1),
      "UBER_ALPHA_TEST=" + std::to_string((key >> 45) & 1),
  };
}

// --- Records ---

ShaderVariant::ShaderVariant() = default;
ShaderVariant::~ShaderVariant() = default;
ShaderVariant::ShaderVariant(ShaderVariant&&) noexcept = default;
ShaderVariant& ShaderVariant::operator=(ShaderVariant&&) noexcept = default;

namespace shader {

Shader::Shader(std::string shaderName) : name(std::move(shaderName)) {}
Shader::~Shader() = default;

CompileWorkThread::CompileWorkThread(Shader* owner, ShaderVariant* target, std::string compiler,
                                     std::vector<std::string> arguments)
    : shader(owner), variant(target), program(std::move(compiler)), args(std::move(arguments)) {}

void CompileWorkThread::Reset() {
  WorkItemBase::Reset();
  exitCode = 0;
  output.clear();
}

void CompileWorkThread::Run() {
  int status = 0;
  if (!RunProcess(program, args, output, status, false)) status = -1;
  exitCode = status;  // published by the done flag the worker sets after Run
}

}  // namespace shader

// --- Cache ---

ShaderCache::ShaderCache() : folder("Win32\\Release\\") {
  submitJob = [](shader::CompileWorkThread& job) {
    if (CWorkQueue* queue = GetWorkQueue()) {
      queue->Submit(&job);
      return;
    }
    // No workers to compile on: the compile fails.
    job.exitCode = -1;
    job.done.store(true, std::memory_order_release);
  };
  Load();
}

ShaderCache::~ShaderCache() {
  FreeShaders();
  // A job a worker may still hold is left alive rather than freed under it.
  for (std::unique_ptr<shader::CompileWorkThread>& job : jobs) {
    if (job && !job->IsDone()) static_cast<void>(job.release());
  }
}

void ShaderCache::FreeShaders() {
  for (std::unique_ptr<shader::CompileWorkThread>& job : jobs) {
    job->shader = nullptr;
    job->variant = nullptr;
  }
  shaders.clear();
}

std::string ShaderCache::GetShaderCachePath(bool debug) {
  return debug ? "game:shaders/Win32\\Debug\\" : "game:shaders/Win32\\Release\\";
}

std::string ShaderCache::GetShaderObjectFolder(bool debug) {
  folder = GetShaderCachePath(debug);
  return folder;
}

bool ShaderCache::GetPixelShader(std::string_view name, RenderContext& context) {
  const std::uint64_t key = BuildPixelShaderKey(context, chosenLights);
  auto found = shaders.find(std::string(name));
  if (found == shaders.end()) {
    found = shaders.emplace(std::string(name), std::make_unique<shader::PixelShader>(std::string(name))).first;
  }
  shader::Shader& shader = *found->second;
  auto entry = shader.variants.find(key);
  if (entry == shader.variants.end()) {
    ShaderVariant variant;
    variant.key = key;
    variant.keyText = MakeShaderKeyText(key);
    entry = shader.variants.emplace(key, std::move(variant)).first;
    shader.dirty = true;
    dirty = true;
  }
  ShaderVariant& variant = entry->second;

  switch (variant.state) {
    case ShaderVariant::kStateReady:
      if (platform::GpuDeviceContext* device = context.GetDeviceContext()) {
        device->PSSetShader(variant.pixelShader.get());
        return true;
      }
      return false;
    case ShaderVariant::kStateBytecode:
    case ShaderVariant::kStateBytecode2: {
      TorvaRenderer* renderer = context.GetRenderer();
      platform::GpuDevice* device = renderer ? renderer->GetDevice() : nullptr;
      if (device && !variant.bytecode.empty()) {
        variant.pixelShader = device->CreatePixelShader(variant.bytecode.data(), variant.bytecode.size());
      }
      variant.state = variant.pixelShader ? ShaderVariant::kStateReady : ShaderVariant::kStateFailed;
      return false;
    }
    case ShaderVariant::kStateCompiling:
      if (variant.job && variant.job->IsDone()) SettleCompiledVariant(shader, variant);
      return false;
    case ShaderVariant::kStateNew:
      if (LoadCompiledVariant(shader, variant, false, false)) {
        variant.state = ShaderVariant::kStateBytecode;
      } else if (!compileEnabled) {
        variant.state = ShaderVariant::kStateFailed;
      } else {
        QueueCompile(shader, variant, false);
      }
      return false;
    default:
      return false;
  }
}

void ShaderCache::SettleCompiledVariant(shader::Shader& shader, ShaderVariant& variant) {
  const bool compiled = variant.job->exitCode == 0;
  variant.job->shader = nullptr;
  variant.job->variant = nullptr;
  variant.job = nullptr;  // the job list still owns it until the next sweep
  if (variant.state != ShaderVariant::kStateCompiling) return;  // got its bytecode some other way
  if (compiled && LoadCompiledVariant(shader, variant, false, false)) {
    variant.state = ShaderVariant::kStateBytecode;
  } else {
    variant.state = ShaderVariant::kStateFailed;
  }
}

bool ShaderCache::LoadCompiledVariant(shader::Shader& shader, ShaderVariant& variant, bool debug, bool force) {
  if (!variant.bytecode.empty()) return true;
  if (!compileEnabled && !force) return false;
  // A variant never stays in the loading state: it takes the bytecode state on success and
  // goes back to where it was otherwise (the caller decides what a miss means).
  const int previousState = variant.state;
  variant.state = ShaderVariant::kStateLoading;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(GetShaderObjectFolder(debug) + shader.name + "_" + variant.keyText + ".cso", bytes) ||
      bytes.empty()) {
    variant.state = previousState;
    return false;
  }
  variant.bytecode = std::move(bytes);
  variant.state = ShaderVariant::kStateBytecode;
  return true;
}

bool ShaderCache::QueueCompile(shader::Shader& shader, ShaderVariant& variant, bool debug) {
  // The compiler's own arguments for what a permutation needs: a pixel-stage compile of the
  // shader's entry point from its source, the key's choices as defines, and the compiled
  // permutation file in the folder of the configuration. Its output folder must exist.
  const std::string objectFolder = GetShaderObjectFolder(debug);
  try {
    CreateDirectoryPath(objectFolder);
  } catch (const std::runtime_error&) {
    // The compiler then fails to write its file and the variant fails.
  }
  const std::string output =
      GetFileSystem().ResolvePath(objectFolder + shader.name + "_" + variant.keyText + ".cso");
  const std::string source = sourceFolder.empty() ? shader.name + ".hlsl" : sourceFolder + "/" + shader.name + ".hlsl";
  std::vector<std::string> args = {"compile", "--stage", "ps", "--entry", shader.name, "--source", source};
  if (!sourceFolder.empty()) {
    args.push_back("-I");
    args.push_back(sourceFolder);
  }
  for (std::string& define : MakeShaderKeyDefines(variant.key)) {
    args.push_back("--define");
    args.push_back(std::move(define));
  }
  args.push_back("--output");
  args.push_back(output);

  auto job = std::make_unique<shader::CompileWorkThread>(&shader, &variant, compilerPath, std::move(args));
  variant.job = job.get();
  variant.state = ShaderVariant::kStateCompiling;
  shader::CompileWorkThread& queued = *job;
  jobs.push_back(std::move(job));
  if (submitJob) submitJob(queued);
  return false;
}

void ShaderCache::QueueMissingVariants() {
  for (auto& [name, shader] : shaders) {
    for (auto& [key, variant] : shader->variants) {
      // A variant already compiling keeps its one job.
      if (variant.bytecode.empty() && variant.state != ShaderVariant::kStateCompiling) {
        QueueCompile(*shader, variant, false);
      }
    }
  }
  dirty = false;
}

void ShaderCache::WriteVariantList(std::string_view path) {
  const auto found = shaders.find(kUberShaderName);
  if (found == shaders.end()) return;
  std::unique_ptr<TextData> document = TextData::CreateEmpty();
  TextData* section = document->AddSection("Shaders")->AddSection(found->second->name);
  int index = 0;
  for (const auto& [key, variant] : found->second->variants) {
    section->AddValue("variant" + std::to_string(index++), variant.keyText);
  }
  document->SaveFile(path);
}

void ShaderCache::SweepJobs() {
  pendingJobs = 0;
  for (auto it = jobs.begin(); it != jobs.end();) {
    shader::CompileWorkThread& job = **it;
    if (!job.IsDone()) {
      ++pendingJobs;
      ++it;
      continue;
    }
    // Settle the variant first, so it never holds a job that is gone.
    if (job.variant && job.shader && job.variant->job == &job) SettleCompiledVariant(*job.shader, *job.variant);
    it = jobs.erase(it);
  }
}

void ShaderCache::Update() {
  switch (passState) {
    case 1:
      WriteVariantList(variantListPath);
      passState = 2;
      break;
    case 2:
      QueueMissingVariants();
      passState = 3;
      [[fallthrough]];
    case 3:
      SweepJobs();
      if (pendingJobs == 0) passState = 4;
      break;
    case 4:
      Save();
      passState = 0;
      break;
    default:
      break;
  }
}

// --- Cache file ---

std::vector<std::uint8_t> ShaderCache::WriteCacheImage(const ShaderMap& shaderMap, bool& namesFit) {
  namesFit = true;
  std::vector<std::uint8_t> out;
  AppendU32(out, static_cast<std::uint32_t>(shaderMap.size()));
  for (const auto& [name, shader] : shaderMap) {
    AppendU32(out, kShaderTag);
    AppendU32(out, static_cast<std::uint32_t>(shader->variants.size()));
    if (name.size() > kNameBytes) namesFit = false;
    std::uint8_t field[kNameBytes] = {};
    std::memcpy(field, name.data(), name.size() < kNameBytes ? name.size() : kNameBytes);
    out.insert(out.end(), field, field + kNameBytes);
    for (const auto& [key, variant] : shader->variants) {
      PutU64(out, key);
      AppendU32(out, static_cast<std::uint32_t>(variant.bytecode.size()));
    }
    // Each shader's bytecode follows its own table, where the reader looks for it.
    for (const auto& [key, variant] : shader->variants) {
      out.insert(out.end(), variant.bytecode.begin(), variant.bytecode.end());
    }
  }
  return out;
}

bool ShaderCache::ReadCacheImage(const std::uint8_t* data, std::size_t size, ShaderMap& out) {
  out.clear();
  if (data == nullptr && size != 0) return false;
  std::size_t at = 0;
  const auto remaining = [&] { return size - at; };
  if (remaining() < 4) return false;
  const std::uint32_t shaderCount = ReadU32(data);
  at += 4;
  if (shaderCount > remaining() / kShaderHeaderBytes) return false;
  ShaderMap shaderMap;
  for (std::uint32_t s = 0; s < shaderCount; ++s) {
    if (remaining() < kShaderHeaderBytes) return false;
    const std::uint32_t variantCount = ReadU32(data + at + 4);  // the tag is not checked
    const char* nameField = reinterpret_cast<const char*>(data + at + 8);
    // A name that fills all 64 bytes has no terminating zero.
    std::size_t nameLength = 0;
    while (nameLength < kNameBytes && nameField[nameLength] != '\0') ++nameLength;
    std::string name(nameField, nameLength);
    at += kShaderHeaderBytes;
    if (variantCount > remaining() / kVariantEntryBytes) return false;
    if (shaderMap.count(name) != 0) return false;

    auto shader = std::make_unique<shader::PixelShader>(name);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> table;
    table.reserve(variantCount);
    std::size_t bytecodeTotal = 0;
    for (std::uint32_t v = 0; v < variantCount; ++v) {
      const std::uint64_t key = ReadU64(data + at);
      const std::uint32_t byteCount = ReadU32(data + at + 8);
      at += kVariantEntryBytes;
      table.emplace_back(key, byteCount);
      bytecodeTotal += byteCount;  // at most 2^32 entries of 2^32 bytes: no overflow in 64 bits
    }
    if (bytecodeTotal > remaining()) return false;
    for (const auto& [key, byteCount] : table) {
      ShaderVariant variant;
      variant.key = key;
      variant.keyText = MakeShaderKeyText(key);
      variant.bytecode.assign(data + at, data + at + byteCount);
      at += byteCount;
      // A permutation saved without bytecode is looked for again like a new one.
      variant.state = variant.bytecode.empty() ? ShaderVariant::kStateNew : ShaderVariant::kStateBytecode;
      if (!shader->variants.emplace(key, std::move(variant)).second) return false;
    }
    shaderMap.emplace(std::move(name), std::move(shader));
  }
  if (at != size) return false;
  out = std::move(shaderMap);
  return true;
}

bool ShaderCache::Load() {
  const std::string path = GetShaderCachePath(false) + kCacheFileName;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  ShaderMap loaded;
  if (!ReadCacheImage(bytes.data(), bytes.size(), loaded)) {
    ReportFileReadError(path);
    return false;
  }
  FreeShaders();
  shaders = std::move(loaded);
  return true;
}

bool ShaderCache::Save() {
  const std::string objectFolder = GetShaderObjectFolder(true);
  try {
    if (!CreateDirectoryPath(objectFolder)) return false;
  } catch (const std::runtime_error&) {
    return false;
  }
  File file;
  if (!file.OpenWrite(objectFolder + kCacheFileName)) return false;

  bool result = true;
  for (auto& [name, shader] : shaders) {
    for (auto& [key, variant] : shader->variants) {
      if (variant.bytecode.empty() && !LoadCompiledVariant(*shader, variant, true, true)) result = false;
    }
  }
  bool namesFit = true;
  const std::vector<std::uint8_t> image = WriteCacheImage(shaders, namesFit);
  if (!namesFit) result = false;
  const std::int32_t size = static_cast<std::int32_t>(image.size());
  if (image.size() > 0x7FFFFFFF || file.Write(image.data(), size) != size) result = false;
  if (!file.Close()) result = false;
  for (auto& [name, shader] : shaders) shader->dirty = false;
  dirty = false;
  return result;
}

ShaderCache& GetShaderCache() {
  static ShaderCache cache;
  return cache;
}

bool ServeUberPixelShader(RenderContext& context, int /*pixelShader*/) {
  return GetShaderCache().GetPixelShader(kUberShaderName, context);
}
