#pragma once

// The torva_shaderbuild command line:
//   compile --stage vs|ps|gs --entry <name> --source <file.hlsl> [-I <dir>]... [-D|--define NAME=VALUE]...
//           [--glslang <path>] [--spirv-cross <path>] --output <file.blob>
//   embed --output <file.cpp> <entry>=<file.blob>...
// Returns the process exit status; messages go to `messages`.

#include <ostream>
#include <string>
#include <vector>

int RunShaderBuildTool(const std::vector<std::string>& args, std::ostream& messages);
