#include "tools/shaderbuild/SpirvReflection.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <unordered_map>

using platform::GpuScalarType;
using platform::GpuShaderStage;
using platform::GpuViewDimension;

namespace {

constexpr std::uint32_t kMagic = 0x07230203;

// Instruction numbers.
constexpr std::uint32_t kOpName = 5;
constexpr std::uint32_t kOpMemberName = 6;
constexpr std::uint32_t kOpEntryPoint = 15;
constexpr std::uint32_t kOpTypeInt = 21;
constexpr std::uint32_t kOpTypeFloat = 22;
constexpr std::uint32_t kOpTypeVector = 23;
constexpr std::uint32_t kOpTypeMatrix = 24;
constexpr std::uint32_t kOpTypeImage = 25;
constexpr std::uint32_t kOpTypeSampler = 26;
constexpr std::uint32_t kOpTypeSampledImage = 27;
constexpr std::uint32_t kOpTypeArray = 28;
constexpr std::uint32_t kOpTypeRuntimeArray = 29;
constexpr std::uint32_t kOpTypeStruct = 30;
constexpr std::uint32_t kOpTypePointer = 32;
constexpr std::uint32_t kOpConstant = 43;
constexpr std::uint32_t kOpFunction = 54;
constexpr std::uint32_t kOpFunctionEnd = 56;
constexpr std::uint32_t kOpVariable = 59;
constexpr std::uint32_t kOpDecorate = 71;
constexpr std::uint32_t kOpMemberDecorate = 72;
constexpr std::uint32_t kOpLabel = 248;
constexpr std::uint32_t kOpReturn = 253;
constexpr std::uint32_t kOpDecorateString = 5632;

// Decorations.
constexpr std::uint32_t kBlock = 2;
constexpr std::uint32_t kRowMajor = 4;
constexpr std::uint32_t kArrayStride = 6;
constexpr std::uint32_t kMatrixStride = 7;
constexpr std::uint32_t kBuiltIn = 11;
constexpr std::uint32_t kLocation = 30;
constexpr std::uint32_t kBinding = 33;
constexpr std::uint32_t kOffset = 35;
constexpr std::uint32_t kHlslSemantic = 5635;

// Storage classes.
constexpr std::uint32_t kUniformConstant = 0;
constexpr std::uint32_t kInput = 1;
constexpr std::uint32_t kUniform = 2;

// Sizes beyond these are corrupt input, not shaders.
constexpr std::uint64_t kMaxSize = 1u << 20;
constexpr int kMaxTypeDepth = 16;

struct Type {
  std::uint32_t op = 0;
  std::vector<std::uint32_t> operands;  // the words after the result id
};

struct Decorations {
  std::optional<std::uint32_t> location, binding, builtIn, arrayStride;
  bool block = false;
  std::string semantic;
};

struct MemberDecorations {
  std::optional<std::uint32_t> offset;
  std::uint32_t matrixStride = 0;
  bool rowMajor = false;
};

struct Variable {
  std::uint32_t id = 0;
  std::uint32_t pointerType = 0;
  std::uint32_t storage = 0;
};

struct EntryPoint {
  std::uint32_t model = 0;
  std::uint32_t function = 0;
  std::string name;
  std::vector<std::uint32_t> interface;
};

// Reads a null-terminated literal string from words [first, end); false when unterminated.
bool ReadString(const std::uint32_t* words, std::size_t first, std::size_t end, std::string& text,
                std::size_t& next) {
  text.clear();
  for (std::size_t i = first; i < end; ++i) {
    for (int b = 0; b < 4; ++b) {
      const char c = static_cast<char>((words[i] >> (8 * b)) & 0xFF);
      if (c == '\0') {
        next = i + 1;
        return true;
      }
      text.push_back(c);
    }
  }
  return false;
}

bool Unterminated(std::string& error) {
  error = "SPIR-V string literal is not terminated";
  return false;
}

class Module {
public:
  bool Parse(const std::uint8_t* data, std::size_t size, std::string& error);
  bool TypeSize(std::uint32_t type, const MemberDecorations& member, int depth, std::uint64_t& size,
                std::string& error) const;
  bool ConstantValue(std::uint32_t id, std::uint32_t& value) const {
    auto found = constants_.find(id);
    if (found == constants_.end()) return false;
    value = found->second;
    return true;
  }
  const Type* FindType(std::uint32_t id) const {
    auto found = types_.find(id);
    return found == types_.end() ? nullptr : &found->second;
  }
  std::string Name(std::uint32_t id) const {
    auto found = names_.find(id);
    return found == names_.end() ? std::string() : found->second;
  }
  std::string MemberName(std::uint32_t id, std::uint32_t member) const {
    auto found = memberNames_.find({id, member});
    return found == memberNames_.end() ? std::string() : found->second;
  }
  const Decorations& Decoration(std::uint32_t id) const {
    static const Decorations kNone;
    auto found = decorations_.find(id);
    return found == decorations_.end() ? kNone : found->second;
  }
  MemberDecorations MemberDecoration(std::uint32_t id, std::uint32_t member) const {
    auto found = memberDecorations_.find({id, member});
    return found == memberDecorations_.end() ? MemberDecorations() : found->second;
  }
  std::size_t FunctionBodySize(std::uint32_t function) const {
    auto found = functionBodies_.find(function);
    return found == functionBodies_.end() ? 0 : found->second;
  }

  std::vector<EntryPoint> entryPoints;
  std::vector<Variable> variables;

private:
  std::unordered_map<std::uint32_t, std::string> names_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> memberNames_;
  std::unordered_map<std::uint32_t, Decorations> decorations_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, MemberDecorations> memberDecorations_;
  std::unordered_map<std::uint32_t, Type> types_;
  std::unordered_map<std::uint32_t, std::uint32_t> constants_;
  // Instructions in each function other than labels and plain returns.
  std::unordered_map<std::uint32_t, std::size_t> functionBodies_;
  mutable std::unordered_map<std::uint32_t, std::uint64_t> structSizes_;
};

bool Module::Parse(const std::uint8_t* data, std::size_t size, std::string& error) {
  if (data == nullptr || size < 20 || size % 4 != 0) {
    error = "SPIR-V module is truncated";
    return false;
  }
  std::vector<std::uint32_t> words(size / 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = std::uint32_t(data[4 * i]) | std::uint32_t(data[4 * i + 1]) << 8 |
               std::uint32_t(data[4 * i + 2]) << 16 | std::uint32_t(data[4 * i + 3]) << 24;
  }
  if (words[0] != kMagic) {
    error = "not a SPIR-V module";
    return false;
  }
  std::optional<std::uint32_t> function;
  std::size_t at = 5;
  while (at < words.size()) {
    const std::uint32_t count = words[at] >> 16;
    const std::uint32_t op = words[at] & 0xFFFF;
    if (count == 0 || count > words.size() - at) {
      error = "SPIR-V instruction runs past the end of the module";
      return false;
    }
    const std::uint32_t* w = &words[at];
    const std::size_t end = count;  // word index within the instruction
    auto need = [&](std::size_t n) {
      if (end >= n) return true;
      error = "SPIR-V instruction " + std::to_string(op) + " is too short";
      return false;
    };
    std::string text;
    std::size_t next = 0;
    switch (op) {
      case kOpName:
        if (!need(3)) return false;
        if (!ReadString(w, 2, end, text, next)) return Unterminated(error);
        names_[w[1]] = text;
        break;
      case kOpMemberName:
        if (!need(4)) return false;
        if (!ReadString(w, 3, end, text, next)) return Unterminated(error);
        memberNames_[{w[1], w[2]}] = text;
        break;
      case kOpEntryPoint: {
        if (!need(4)) return false;
        EntryPoint entry;
        entry.model = w[1];
        entry.function = w[2];
        if (!ReadString(w, 3, end, entry.name, next)) return Unterminated(error);
        entry.interface.assign(w + next, w + end);
        entryPoints.push_back(std::move(entry));
        break;
      }
      case kOpDecorate: {
        if (!need(3)) return false;
        Decorations& d = decorations_[w[1]];
        const bool literal = end >= 4;
        switch (w[2]) {
          case kBlock: d.block = true; break;
          case kLocation: if (literal) d.location = w[3]; break;
          case kBinding: if (literal) d.binding = w[3]; break;
          case kBuiltIn: if (literal) d.builtIn = w[3]; break;
          case kArrayStride: if (literal) d.arrayStride = w[3]; break;
          default: break;
        }
        break;
      }
      case kOpMemberDecorate: {
        if (!need(4)) return false;
        MemberDecorations& d = memberDecorations_[{w[1], w[2]}];
        const bool literal = end >= 5;
        switch (w[3]) {
          case kOffset: if (literal) d.offset = w[4]; break;
          case kMatrixStride: if (literal) d.matrixStride = w[4]; break;
          case kRowMajor: d.rowMajor = true; break;
          default: break;
        }
        break;
      }
      case kOpDecorateString:
        if (!need(4)) return false;
        if (w[2] == kHlslSemantic) {
          if (!ReadString(w, 3, end, text, next)) return Unterminated(error);
          decorations_[w[1]].semantic = text;
        }
        break;
      case kOpTypeInt:
      case kOpTypeFloat:
      case kOpTypeVector:
      case kOpTypeMatrix:
      case kOpTypeImage:
      case kOpTypeSampler:
      case kOpTypeSampledImage:
      case kOpTypeArray:
      case kOpTypeRuntimeArray:
      case kOpTypeStruct:
      case kOpTypePointer: {
        if (!need(2)) return false;
        Type& type = types_[w[1]];
        type.op = op;
        type.operands.assign(w + 2, w + end);
        break;
      }
      case kOpConstant:
        if (!need(4)) return false;
        constants_[w[2]] = w[3];
        break;
      case kOpVariable:
        if (!need(4)) return false;
        variables.push_back({w[2], w[1], w[3]});
        break;
      case kOpFunction:
        if (!need(3)) return false;
        function = w[2];
        functionBodies_[w[2]] = 0;
        break;
      case kOpFunctionEnd:
        function.reset();
        break;
      default:
        if (function && op != kOpLabel && op != kOpReturn) ++functionBodies_[*function];
        break;
    }
    at += count;
  }
  return true;
}

bool Module::TypeSize(std::uint32_t id, const MemberDecorations& member, int depth, std::uint64_t& size,
                      std::string& error) const {
  const Type* type = FindType(id);
  if (type == nullptr || depth > kMaxTypeDepth) {
    error = "constant buffer member has an unknown or too deeply nested type";
    return false;
  }
  const std::vector<std::uint32_t>& o = type->operands;
  std::uint64_t element = 0;
  switch (type->op) {
    case kOpTypeInt:
    case kOpTypeFloat:
      if (o.empty() || o[0] % 8 != 0 || o[0] == 0 || o[0] > 64) break;
      size = o[0] / 8;
      return true;
    case kOpTypeVector:
      if (o.size() < 2 || o[1] > 4 || !TypeSize(o[0], member, depth + 1, element, error)) break;
      size = element * o[1];
      return size <= kMaxSize;
    case kOpTypeMatrix: {
      // A matrix's size is its stride times the number of vectors stored.
      const Type* column = o.size() >= 2 ? FindType(o[0]) : nullptr;
      if (column == nullptr || column->op != kOpTypeVector || column->operands.size() < 2) break;
      const std::uint32_t vectors = member.rowMajor ? column->operands[1] : o[1];
      if (member.matrixStride != 0) {
        if (member.matrixStride > kMaxSize || vectors > kMaxSize) break;
        size = std::uint64_t(member.matrixStride) * vectors;
      } else {
        if (!TypeSize(o[0], member, depth + 1, element, error)) break;
        size = element * o[1];
      }
      return size <= kMaxSize;
    }
    case kOpTypeArray: {
      std::uint32_t length = 0;
      if (o.size() < 2 || !ConstantValue(o[1], length)) break;
      const Decorations& d = Decoration(id);
      if (d.arrayStride) {
        element = *d.arrayStride;
      } else if (!TypeSize(o[0], member, depth + 1, element, error)) {
        break;
      }
      if (element > kMaxSize || length > kMaxSize) break;
      size = element * length;
      return size <= kMaxSize;
    }
    case kOpTypeStruct: {
      // Remembered, so a module of structs nested many times over costs one pass per struct.
      if (auto known = structSizes_.find(id); known != structSizes_.end()) {
        size = known->second;
        return true;
      }
      std::uint64_t end = 0;
      for (std::uint32_t i = 0; i < o.size(); ++i) {
        const MemberDecorations inner = MemberDecoration(id, i);
        std::uint64_t memberSize = 0;
        if (!TypeSize(o[i], inner, depth + 1, memberSize, error)) return false;
        end = std::max(end, std::uint64_t(inner.offset.value_or(0)) + memberSize);
      }
      size = end;
      if (size > kMaxSize) break;
      structSizes_[id] = size;
      return true;
    }
    default:
      break;
  }
  if (error.empty()) error = "constant buffer member has a type the shader build does not support";
  return false;
}

bool ParseSemantic(const std::string& text, std::string& name, std::uint32_t& index) {
  std::size_t digits = text.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1]))) --digits;
  if (digits == 0 || text.size() - digits > 3) return false;
  name.clear();
  for (std::size_t i = 0; i < digits; ++i) name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))));
  index = digits == text.size() ? 0 : static_cast<std::uint32_t>(std::stoul(text.substr(digits)));
  return true;
}

bool ReflectInput(const Module& module, const Variable& variable, const Type& pointee, SpirvReflection& out,
                  std::string& error) {
  const Decorations& d = module.Decoration(variable.id);
  if (d.builtIn) return true;  // system values need no vertex data
  const std::string label = "vertex input \"" + module.Name(variable.id) + "\"";
  platform::GpuShaderInput input;
  if (!d.location) {
    error = label + " has no location";
    return false;
  }
  if (d.semantic.empty() || !ParseSemantic(d.semantic, input.semantic, input.semanticIndex)) {
    error = label + " has no usable semantic (compile with -fhlsl_functionality1)";
    return false;
  }
  input.location = *d.location;
  const Type* scalar = &pointee;
  input.components = 1;
  if (pointee.op == kOpTypeVector && pointee.operands.size() >= 2) {
    scalar = module.FindType(pointee.operands[0]);
    input.components = pointee.operands[1];
  }
  if (scalar == nullptr || scalar->operands.empty() || scalar->operands[0] != 32 || input.components < 1 ||
      input.components > 4) {
    error = label + " must be a 32-bit scalar or a vector of up to four";
    return false;
  }
  if (scalar->op == kOpTypeFloat) {
    input.type = GpuScalarType::Float;
  } else if (scalar->op == kOpTypeInt && scalar->operands.size() >= 2) {
    input.type = scalar->operands[1] != 0 ? GpuScalarType::Int : GpuScalarType::Uint;
  } else {
    error = label + " must be float, int or uint";
    return false;
  }
  if (input.location >= platform::kGpuVertexBufferSlots * 2) {
    error = label + " has too high a location";
    return false;
  }
  out.inputs.push_back(std::move(input));
  return true;
}

bool ReflectConstantBuffer(const Module& module, const Variable& variable, std::uint32_t structId,
                           const Type& block, SpirvReflection& out, std::string& error) {
  platform::GpuShaderConstantBuffer buffer;
  buffer.name = module.Name(structId);
  const std::optional<std::uint32_t> binding = module.Decoration(variable.id).binding;
  if (!binding || *binding >= platform::kGpuConstantBufferSlots) {
    error = "constant buffer \"" + buffer.name + "\" has no register or one out of range";
    return false;
  }
  buffer.slot = *binding;
  std::uint64_t end = 0;
  for (std::uint32_t i = 0; i < block.operands.size(); ++i) {
    platform::GpuShaderConstantMember member;
    member.name = module.MemberName(structId, i);
    const MemberDecorations d = module.MemberDecoration(structId, i);
    std::uint64_t size = 0;
    if (!d.offset) {
      error = "constant buffer \"" + buffer.name + "\" member \"" + member.name + "\" has no offset";
      return false;
    }
    if (!module.TypeSize(block.operands[i], d, 0, size, error)) {
      error += " (\"" + buffer.name + "\" member \"" + member.name + "\")";
      return false;
    }
    member.offset = *d.offset;
    member.size = static_cast<std::uint32_t>(size);
    end = std::max(end, std::uint64_t(member.offset) + size);
    buffer.members.push_back(std::move(member));
  }
  if (end > 65536) {
    error = "constant buffer \"" + buffer.name + "\" is larger than 64 KiB";
    return false;
  }
  buffer.size = static_cast<std::uint32_t>(end);
  out.constantBuffers.push_back(std::move(buffer));
  return true;
}

bool ImageDimension(const Type& image, GpuViewDimension& dimension) {
  // operands: sampled type, Dim, Depth, Arrayed, MS, Sampled, format
  if (image.operands.size() < 5) return false;
  const std::uint32_t dim = image.operands[1];
  const bool arrayed = image.operands[3] != 0;
  const bool multisampled = image.operands[4] != 0;
  if (dim == 1 && multisampled && !arrayed) {
    dimension = GpuViewDimension::Texture2DMS;
  } else if (dim == 1 && !multisampled) {
    dimension = arrayed ? GpuViewDimension::Texture2DArray : GpuViewDimension::Texture2D;
  } else if (dim == 2 && !arrayed && !multisampled) {
    dimension = GpuViewDimension::Texture3D;
  } else if (dim == 3 && !arrayed && !multisampled) {
    dimension = GpuViewDimension::TextureCube;
  } else {
    return false;
  }
  return true;
}

bool ReflectResource(const Module& module, const Variable& variable, const Type& pointee, SpirvReflection& out,
                     std::string& error) {
  SpirvReflection::Resource resource;
  resource.name = module.Name(variable.id);
  const std::optional<std::uint32_t> binding = module.Decoration(variable.id).binding;
  if (pointee.op == kOpTypeImage) {
    if (!binding || *binding >= platform::kGpuShaderResourceSlots || !ImageDimension(pointee, resource.dimension)) {
      error = "texture \"" + resource.name + "\" has an unsupported register or dimension";
      return false;
    }
    resource.slot = *binding;
    out.textures.push_back(std::move(resource));
    return true;
  }
  if (pointee.op == kOpTypeSampler) {
    if (!binding || *binding >= platform::kGpuSamplerSlots) {
      error = "sampler \"" + resource.name + "\" has no register or one out of range";
      return false;
    }
    resource.slot = *binding;
    out.samplers.push_back(std::move(resource));
    return true;
  }
  error = "resource \"" + resource.name + "\" is of a kind the shader build does not support";
  return false;
}

std::uint32_t ExecutionModel(GpuShaderStage stage) {
  switch (stage) {
    case GpuShaderStage::Vertex: return 0;
    case GpuShaderStage::Geometry: return 3;
    case GpuShaderStage::Pixel: return 4;
  }
  return 0;
}

}  // namespace

bool ReflectSpirv(const std::uint8_t* data, std::size_t size, std::string_view entryPoint, GpuShaderStage stage,
                  SpirvReflection& out, std::string& error) {
  Module module;
  error.clear();
  if (!module.Parse(data, size, error)) return false;

  const EntryPoint* entry = nullptr;
  for (const EntryPoint& candidate : module.entryPoints) {
    if (candidate.name == entryPoint && candidate.model == ExecutionModel(stage)) entry = &candidate;
  }
  if (entry == nullptr || module.FunctionBodySize(entry->function) == 0) {
    error = "entry point \"" + std::string(entryPoint) + "\" not found";
    return false;
  }

  SpirvReflection result;
  for (const Variable& variable : module.variables) {
    const Type* pointer = module.FindType(variable.pointerType);
    if (pointer == nullptr || pointer->op != kOpTypePointer || pointer->operands.size() < 2) {
      error = "variable \"" + module.Name(variable.id) + "\" has no pointer type";
      return false;
    }
    const std::uint32_t pointeeId = pointer->operands[1];
    const Type* pointee = module.FindType(pointeeId);
    if (pointee == nullptr) {
      error = "variable \"" + module.Name(variable.id) + "\" has an unknown type";
      return false;
    }
    bool ok = true;
    if (variable.storage == kInput && stage == GpuShaderStage::Vertex) {
      if (std::find(entry->interface.begin(), entry->interface.end(), variable.id) != entry->interface.end()) {
        ok = ReflectInput(module, variable, *pointee, result, error);
      }
    } else if (variable.storage == kUniform && pointee->op == kOpTypeStruct && module.Decoration(pointeeId).block) {
      ok = ReflectConstantBuffer(module, variable, pointeeId, *pointee, result, error);
    } else if (variable.storage == kUniformConstant) {
      ok = ReflectResource(module, variable, *pointee, result, error);
    }
    if (!ok) return false;
  }
  std::sort(result.inputs.begin(), result.inputs.end(),
            [](const auto& a, const auto& b) { return a.location < b.location; });
  out = std::move(result);
  return true;
}
