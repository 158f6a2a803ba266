// Input replay: bytes as a recording file, replayed frame by frame until the
// manager returns to live input.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/File.h"
#include "scene/InputManager.h"

namespace {

class ReplayHost : public InputHost {
 public:
  double GetSeconds() override { return seconds += 1.0 / 60.0; }
  bool IsWindowActive() override { return true; }
  bool IsWindowMinimised() override { return false; }
  platform::Window* GetWindow() override { return nullptr; }

 private:
  double seconds = 0.0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::vector<char> block(bytes, bytes + size);
  File file;
  if (!file.OpenMemory(block.data(), int32_t(block.size()))) return 0;

  ReplayHost host;
  InputManager input(&host);
  if (!input.StartReplay(file)) std::abort();
  const size_t records = size / InputRecord::kSize;
  if (input.GetReplayRecordCount() != records) std::abort();

  for (size_t frame = 0; frame < records; ++frame) {
    if (frame % 7 == 3) input.hold = !input.hold;
    input.UpdateFrame();
    if (!input.replaying) std::abort();
  }
  input.hold = false;
  while (input.replaying) input.UpdateFrame();
  if (input.GetReplayIndex() != 0 || int64_t(records) != input.GetRecordTotal()) std::abort();
  return 0;
}
