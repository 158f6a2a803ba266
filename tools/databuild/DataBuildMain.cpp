// torva_databuild <sources> <output>
//
// Builds the game's data folder from its sources (data-src/): descriptions through their
// builders, other files copied; data-src/README.md gives the layout. Prints
// "file:line: reason" for each description that cannot be built and exits non-zero then.

#include <cstdio>
#include <string>

#include "tools/animbuild/ClipDescription.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/DataFolderBuild.h"
#include "tools/flybuild/FlyDescriptionReader.h"
#include "tools/fontbuild/FontDescription.h"
#include "tools/hotbuild/HotDescription.h"
#include "tools/modelbuild/ModelDescription.h"
#include "tools/rumblebuild/RumbleBuilder.h"
#include "tools/savebuild/DiaryBuilder.h"
#include "tools/soundbuild/SoundBuilder.h"
#include "tools/stringbuild/StringBlobBuilder.h"
#include "tools/texbuild/TextureBuilder.h"
#include "tools/worldbuild/WorldDescriptionReader.h"

namespace {

// Every builder the data needs; the registry picks one by the description's suffix.
void RegisterAll(DataBuilderRegistry& registry) {
  RegisterBundleBuilders(registry);
  RegisterWorldBuilders(registry);
  RegisterModelBuilders(registry);
  RegisterClipBuilders(registry);
  RegisterTextureBuilders(registry);
  RegisterSoundBuilders(registry);
  RegisterFontBuilders(registry);
  RegisterStringBuilders(registry);
  RegisterFlyBuilders(registry);
  RegisterRumbleBuilders(registry);
  RegisterSaveBuilders(registry);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: torva_databuild <sources> <output>\n");
    return 2;
  }
  DataBuilderRegistry registry;
  RegisterAll(registry);
  DataFolderReport report;
  const bool built = BuildDataFolder(registry, argv[1], argv[2], report);
  for (const std::string& error : report.errors) std::fprintf(stderr, "%s\n", error.c_str());
  std::printf("torva_databuild: %d built, %d copied, %d unchanged, %zu failed\n", report.built, report.copied,
              report.unchanged, report.errors.size());
  return built ? 0 : 1;
}
