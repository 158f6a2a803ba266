#pragma once

// Orders the program's large overlapped file transfers over two devices,
// "Hard Disk" (a queue of 8) and "DVD Drive" (a queue of 4). It has no thread
// of its own: the engine core polls it once per frame. Bundle reads go to the
// "DVD Drive" at priority 13.

#include "foundation/ReadDevice.h"

class ReadScheduler {
 public:
  static constexpr int kBundlePriority = 13;

  ReadScheduler();
  // Each device waits for its transfers in flight and zeroes every status word.
  ~ReadScheduler();
  ReadScheduler(const ReadScheduler&) = delete;
  ReadScheduler& operator=(const ReadScheduler&) = delete;

  // "Hard Disk", then "DVD Drive".
  void Update();

  ReadDevice& GetHardDisk() { return hardDisk_; }
  ReadDevice& GetDvdDrive() { return dvdDrive_; }

 private:
  ReadDevice hardDisk_;
  ReadDevice dvdDrive_;
};
