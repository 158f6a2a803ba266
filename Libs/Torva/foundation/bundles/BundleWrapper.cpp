#include "foundation/bundles/BundleWrapper.h"

#include "foundation/bundles/BundleArena.h"

BundleWrapper::BundleWrapper(uint32_t size, uint32_t flags) : size_(size), flags_(flags) {
  // A refused size or a full arena leaves data null; the loader treats that as
  // no bundle.
  GetBundleArena().Allocate(size, &data_, (flags & kFlagHighEnd) != 0);
}

BundleWrapper::~BundleWrapper() {
  // data is cleared if the arena went first.
  if (data_ != nullptr) GetBundleArena().FreeRun(data_);
}
