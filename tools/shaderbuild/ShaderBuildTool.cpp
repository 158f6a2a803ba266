/*
 * Runs the two shader commands: one compiles HLSL into a blob file, the other passes blob files on
 * to be embedded in a C++ source. The first argument picks the command, whose own parser starts at
 * the second. The exit status is 0 on success, 1 when the work fails and 2 for a bad command line,
 * which also prints the usage.
 */
#include "tools/shaderbuild/ShaderBuildTool.h"

#include <cstdio>
#include <fstream>

#include "tools/shaderbuild/ShaderCompiler.h"
#include "tools/shaderbuild/ShaderEmbed.h"

namespace {

constexpr const char* kUsage =
    "usage: torva_shaderbuild compile --stage vs|ps|gs --entry <name> --source <file.hlsl> [-I <dir>]...\n"
    "                                 [-D|--define NAME=VALUE]... [--glslang <path>] [--spirv-cross <path>]\n"
    "                                 --output <file.blob>\n"
    "       torva_shaderbuild embed --output <file.cpp> <entry>=<file.blob>...\n";

// Writes to a neighbouring ".tmp" file and renames it over the target, so a failed write does not
// leave a half-written output under the final name.
bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string temporary = path + ".tmp";
  {
    // The inner block closes the stream before the rename below.
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.flush();
    // Tested after the flush, so that errors held back by buffering are seen as well.
    if (!file) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// Every option takes a value, so arguments are read in pairs. Repeating -I or -D adds to the list,
// while for the other options the last one given wins.
int Compile(const std::vector<std::string>& args, std::ostream& messages) {
  ShaderCompileRequest request;
  std::string stage;
  std::string output;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) {
      messages << "torva_shaderbuild: option " << option << " needs a value\n" << kUsage;
      return 2;
    }
    const std::string& value = args[++i];
    if (option == "--stage") {
      stage = value;
    } else if (option == "--entry") {
      request.entryPoint = value;
    } else if (option == "--source") {
      request.sourcePath = value;
    } else if (option == "-I") {
      request.includeDirs.push_back(value);
    } else if (option == "-D" || option == "--define") {
      request.defines.push_back(value);
    } else if (option == "--glslang") {
      request.glslangPath = value;
    } else if (option == "--spirv-cross") {
      request.spirvCrossPath = value;
    } else if (option == "--output") {
      output = value;
    } else {
      messages << "torva_shaderbuild: unknown option " << option << "\n" << kUsage;
      return 2;
    }
  }
  // A missing --stage leaves an empty string, which the stage parser refuses, so all four required
  // options are covered here.
  if (!ParseShaderStage(stage, request.stage) || request.entryPoint.empty() || request.sourcePath.empty() ||
      output.empty()) {
    messages << "torva_shaderbuild: compile needs --stage vs|ps|gs, --entry, --source and --output\n" << kUsage;
    return 2;
  }
  platform::GpuShaderBlob blob;
  std::string error;
  if (!CompileShader(request, blob, error)) {
    messages << "torva_shaderbuild: " << error << "\n";
    return 1;
  }
  if (!WriteFileReplacing(output, platform::WriteGpuShaderBlob(blob))) {
    messages << "torva_shaderbuild: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

int Embed(const std::vector<std::string>& args, std::ostream& messages) {
  std::string output;
  std::vector<ShaderEmbedInput> inputs;
  for (std::size_t i = 1; i < args.size(); ++i) {
    // An --output at the very end has no value, so it drops through to the pair check and is
    // reported there.
    if (args[i] == "--output" && i + 1 < args.size()) {
      output = args[++i];
      continue;
    }
    const std::size_t equals = args[i].find('=');
    // Both sides must be non-empty. The split is at the first equals sign: "main=a.blob" gives
    // "main" and "a.blob", and any later equals sign stays in the path.
    if (equals == std::string::npos || equals == 0 || equals + 1 == args[i].size()) {
      messages << "torva_shaderbuild: expected <entry>=<file.blob>, got " << args[i] << "\n" << kUsage;
      return 2;
    }
    inputs.push_back({args[i].substr(0, equals), args[i].substr(equals + 1)});
  }
  if (output.empty()) {
    messages << "torva_shaderbuild: embed needs --output\n" << kUsage;
    return 2;
  }
  std::string error;
  if (!WriteShaderEmbedSource(inputs, output, error)) {
    messages << "torva_shaderbuild: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int RunShaderBuildTool(const std::vector<std::string>& args, std::ostream& messages) {
  if (!args.empty() && args[0] == "compile") return Compile(args, messages);
  if (!args.empty() && args[0] == "embed") return Embed(args, messages);
  messages << kUsage;
  return 2;
}
