// torva_flybuild <description.tdf> <output.fly>
//
// Writes one ".fly" particle effect; the description's form is in FlyDescriptionReader.h.

#include <cstdio>
#include <string>

#include "foundation/TextData.h"
#include "tools/flybuild/FlyBuilder.h"
#include "tools/flybuild/FlyDescriptionReader.h"

// Runs the steps in order and stops at the first failure: status 2 for a wrong argument count, 1
// for a failed read, parse or write.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: torva_flybuild <description.tdf> <output.fly>\n");
    return 2;
  }
  TextData source;
  if (!source.LoadFile(argv[1])) {
    std::fprintf(stderr, "torva_flybuild: cannot read %s\n", argv[1]);
    return 1;
  }
  FlyDescription description;
  std::string error;
  if (!ReadFlyDescription(source, description, &error)) {
    std::fprintf(stderr, "torva_flybuild: %s\n", error.c_str());
    return 1;
  }
  // The output is opened only once the whole description has parsed, so a malformed one leaves an
  // existing effect file as it was.
  if (!FlyBuilder::WriteFile(description, argv[2])) {
    std::fprintf(stderr, "torva_flybuild: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
