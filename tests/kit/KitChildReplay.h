#pragma once

// A recording replayed in a fresh process: the test program runs again with only a child
// test, which finds the recording, its length and its workers in the environment, plays it
// and writes the state hash it reached to a file the parent reads back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/Process.h"
#include "platform/ScopedEnv.h"

namespace kit_child_replay {

inline constexpr const char* kPlayVariable = "TORVA_KIT_CHILD_RECORDING";
inline constexpr const char* kHashVariable = "TORVA_KIT_CHILD_HASH";
inline constexpr const char* kFramesVariable = "TORVA_KIT_CHILD_FRAMES";
inline constexpr const char* kWorkersVariable = "TORVA_KIT_CHILD_WORKERS";

// What the parent asked the child to play; empty when the child test runs on its own.
struct Request {
  std::string recording;
  std::string hashPath;
  long frames = 0;
  int workers = 0;
};

inline std::optional<Request> TakeRequest() {
  const char* recording = std::getenv(kPlayVariable);
  const char* hashPath = std::getenv(kHashVariable);
  const char* frames = std::getenv(kFramesVariable);
  const char* workers = std::getenv(kWorkersVariable);
  if (recording == nullptr || hashPath == nullptr || frames == nullptr || workers == nullptr) return std::nullopt;
  return Request{recording, hashPath, std::atol(frames), std::atoi(workers)};
}

inline void WriteHash(const Request& request, std::uint64_t hash) { std::ofstream(request.hashPath) << hash << "\n"; }

// Runs this program's tests matching `childFilter` in a new process on the recording;
// the hash the child wrote to `hashPath`.
inline void Replay(const std::string& childFilter, const std::string& recording, const std::string& hashPath,
                   long frames, int workers, std::uint64_t& hash) {
  ScopedEnv play(kPlayVariable, recording.c_str());
  ScopedEnv written(kHashVariable, hashPath.c_str());
  ScopedEnv length(kFramesVariable, std::to_string(frames).c_str());
  ScopedEnv threads(kWorkersVariable, std::to_string(workers).c_str());
  std::string output;
  int status = -1;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  ASSERT_TRUE(platform::RunChild(self, {"--gtest_filter=" + childFilter}, output, status));
  ASSERT_EQ(status, 0) << output;
  std::ifstream file(hashPath);
  ASSERT_TRUE(file >> hash) << output;
}

}  // namespace kit_child_replay
