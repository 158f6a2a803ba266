#pragma once

// Reads one bundle file whole into bundle-arena memory with one overlapped
// transfer on the read scheduler's "DVD Drive", polled from the main thread.
// A missing, unreadable or malformed file, or one the arena cannot hold,
// yields no bundle; the loader always finishes.

#include <cstdint>
#include <string_view>

#include "foundation/File.h"
#include "foundation/SmartRef.h"
#include "foundation/bundles/BundleWrapper.h"

class ReadDevice;

class BundleBackgroundLoader : public SmartBase {
 public:
  // The status word before the first read is queued (the scheduler's words are
  // 1 queued or in flight, 2 done, 0 failed or refused).
  static constexpr int32_t kStatusNotQueued = 23;
  // Reads are whole sectors.
  static constexpr uint32_t kReadAlignment = 2048;
  // A read that ends failed or refused this many times gives up the bundle.
  static constexpr int kMaxReadAttempts = 4;

  // Opens the file for overlapped reads; a file that does not open leaves the
  // loader with nothing to read. Reads go to `device`, which must outlive the
  // loader's transfers (its destruction zeroes the status word).
  BundleBackgroundLoader(std::string_view path, bool highEnd, ReadDevice* device);
  // Cancels a read still queued or in flight before the memory goes.
  ~BundleBackgroundLoader() override;

  // Advances the load; true once finished, with or without a bundle. With
  // onlyIfFits, memory is taken only when the arena's largest free run can
  // hold the file; otherwise the loader waits.
  bool Poll(bool onlyIfFits);
  // Polls until finished (pumping the device between tries) and returns a new
  // reference to the bundle, empty when there is none.
  SmartRef<BundleWrapper> WaitForBundle();

  const SmartRef<BundleWrapper>& GetBundle() const { return bundle_; }
  int32_t GetStatus() const { return status_; }
  uint32_t GetOffset() const { return offset_; }
  uint32_t GetReadSize() const { return readSize_; }
  bool IsHighEnd() const { return highEnd_; }
  // The file opened: without a bundle at the end, it was damaged or could not be read.
  bool WasFileFound() const { return fileFound_; }
  int GetFailedReads() const { return failedReads_; }

 private:
  // Drops the file and, unless keepBundle, the memory: the load is over.
  void Finish(bool keepBundle);

  SmartRef<BundleWrapper> bundle_;
  File file_;
  int32_t status_ = kStatusNotQueued;
  uint32_t offset_ = 0;
  uint32_t readSize_ = 0;
  uint32_t fileSize_ = 0;
  uint32_t transferred_ = 0;  // bytes the last read delivered
  bool highEnd_ = false;
  bool fileFound_ = false;
  int failedReads_ = 0;
  ReadDevice* device_ = nullptr;
};
