#include "foundation/bundles/BundleBackgroundLoader.h"

#include <thread>

#include "foundation/ReadDevice.h"
#include "foundation/ReadScheduler.h"
#include "foundation/bundles/BundleArena.h"
#include "foundation/bundles/BundleDirectory.h"

BundleBackgroundLoader::BundleBackgroundLoader(std::string_view path, bool highEnd, ReadDevice* device)
    : highEnd_(highEnd), device_(device) {
  file_.OpenAsync(path);
  fileFound_ = file_.IsOpen();
}

BundleBackgroundLoader::~BundleBackgroundLoader() {
  // The transfer writes into the bundle's memory: it must end before that goes.
  if (status_ == ReadDevice::kStatusBusy && device_ != nullptr) device_->Cancel(&status_);
  file_.Close();
  bundle_.Release();
}

void BundleBackgroundLoader::Finish(bool keepBundle) {
  if (!keepBundle) bundle_.Release();
  file_.Close();
}

bool BundleBackgroundLoader::Poll(bool onlyIfFits) {
  if (!file_.IsOpen()) return true;

  if (!bundle_) {
    const int32_t size = file_.GetSize();
    if (size <= 0) {
      Finish(false);
      return true;
    }
    fileSize_ = static_cast<uint32_t>(size);
    // The file size is below 2 GiB, so the rounded size still fits.
    readSize_ = (fileSize_ + kReadAlignment - 1) / kReadAlignment * kReadAlignment;
    if (onlyIfFits) {
      const uint64_t largest = uint64_t{GetBundleArena().GetLargestFreeRun()} * BundleArena::kBlockSize;
      if (largest < readSize_) return false;
    }
    bundle_.Assign(new BundleWrapper(readSize_, highEnd_ ? BundleWrapper::kFlagHighEnd : 0));
  }
  // No memory (the arena is full, or went away): never read into nothing.
  if (bundle_->GetData() == nullptr) {
    Finish(false);
    return true;
  }

  // A read that stops short (the file shrank since it was measured) leaves
  // stale memory behind the bytes it delivered: it failed.
  if (status_ == ReadDevice::kStatusDone && transferred_ < fileSize_) status_ = ReadDevice::kStatusFailed;

  switch (status_) {
    case ReadDevice::kStatusBusy:
      return false;
    case ReadDevice::kStatusDone: {
      status_ = kStatusNotQueued;
      offset_ += readSize_;
      readSize_ = 0;
      // Only the file's own bytes count; the rounding tail holds nothing.
      Finish(BundleDirectory::Validate(bundle_->GetData(), fileSize_));
      return true;
    }
    case ReadDevice::kStatusFailed:
      if (++failedReads_ >= kMaxReadAttempts) {
        Finish(false);
        return true;
      }
      break;
    default:
      break;
  }

  if (device_ == nullptr) {
    Finish(false);
    return true;
  }
  device_->Enqueue(&file_, offset_, bundle_->GetData(), readSize_, &status_, ReadScheduler::kBundlePriority,
                   &transferred_);
  return false;
}

SmartRef<BundleWrapper> BundleBackgroundLoader::WaitForBundle() {
  // Completion is noticed only by the device's update; pump it here so a wait
  // begun before the transfer ends cannot spin for ever.
  while (!Poll(false)) {
    if (device_ != nullptr) device_->Update();
    std::this_thread::yield();
  }
  return bundle_;
}
