// `fuzz_replay <target> <corpus>...`: replays every file of the given corpus folders (or single
// files) through the named target's fuzz entry point, so the corpora run as ordinary tests where
// libFuzzer is not available.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "FuzzTargets.h"

namespace {

using Entry = int (*)(const uint8_t* data, size_t size);

bool Replay(Entry run, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  run(bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Entry run = nullptr;
  for (size_t i = 0; argc > 1 && i < kFuzzTargetCount; ++i)
    if (std::string_view(kFuzzTargets[i].name) == argv[1]) run = kFuzzTargets[i].run;
  if (run == nullptr) {
    std::fprintf(stderr, "usage: fuzz_replay <target> <corpus folder or file>...\ntargets:");
    for (size_t i = 0; i < kFuzzTargetCount; ++i) std::fprintf(stderr, " %s", kFuzzTargets[i].name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  int replayed = 0;
  bool ok = true;
  for (int i = 2; i < argc; ++i) {
    std::filesystem::path path(argv[i]);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        if (entry.is_regular_file()) {
          ok = Replay(run, entry.path()) && ok;
          ++replayed;
        }
      }
    } else {
      ok = Replay(run, path) && ok;
      ++replayed;
    }
  }
  // The empty input is always worth one run.
  run(nullptr, 0);
  std::printf("replayed %d inputs\n", replayed);
  return ok ? 0 : 1;
}
