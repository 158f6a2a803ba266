/*
 * Counts reports in one static that the captureless callback can reach, so instances must not
 * overlap: each resets the count, and its end removes the callback.
 */
#pragma once

#include "foundation/FileHandler.h"

// Counts the file-read errors reported while it lives.
class ReadErrorCount {
 public:
  ReadErrorCount() {
    Count() = 0;
    SetFileReadErrorCallback([](const char*) { ++Count(); });
  }
  ~ReadErrorCount() { SetFileReadErrorCallback(nullptr); }
  ReadErrorCount(const ReadErrorCount&) = delete;
  ReadErrorCount& operator=(const ReadErrorCount&) = delete;

  int Get() const { return Count(); }

 private:
  static int& Count() {
    static int count = 0;
    return count;
  }
};
