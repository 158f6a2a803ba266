/*
 * Hands the arguments after the program name to the shader tool.
 */
#include <iostream>

#include "tools/shaderbuild/ShaderBuildTool.h"

int main(int argc, char** argv) {
  return RunShaderBuildTool(std::vector<std::string>(argv + 1, argv + argc), std::cerr);
}
