// torva_worldbuild <description.tdf> <output folder>
//
// Writes <output folder>/Area_<Name>/world.hot (the area's world bundle) and, when the
// description has a [Config] section, <output folder>/<Name>.tdf (the world's
// configuration). The description's form is in WorldDescriptionReader.h.

#include <cstdio>
#include <string>

#include "foundation/TextData.h"
#include "tools/worldbuild/WorldBuilder.h"
#include "tools/worldbuild/WorldDescriptionReader.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: torva_worldbuild <description.tdf> <output folder>\n");
    return 2;
  }
  TextData source;
  if (!source.LoadFile(argv[1])) {
    std::fprintf(stderr, "torva_worldbuild: cannot read %s\n", argv[1]);
    return 1;
  }
  WorldDescription description;
  std::string error;
  if (!ReadWorldDescription(source, description, &error) ||
      !WorldBuilder::WriteArea(description, argv[2], argv[2], &error)) {
    std::fprintf(stderr, "torva_worldbuild: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
