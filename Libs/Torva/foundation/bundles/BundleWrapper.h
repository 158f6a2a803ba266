#pragma once

// A resource bundle in memory: a counted object owning one run of the bundle
// arena. The arena writes and clears the data pointer, so a wrapper never moves.

#include <cstdint>

#include "foundation/SmartRef.h"

class BundleWrapper : public SmartBase {
 public:
  // Flag bit 0 is passed by inflation targets and changes nothing.
  static constexpr uint32_t kFlagInflationTarget = 1;
  static constexpr uint32_t kFlagHighEnd = 2;

  // Allocates at least size bytes from the process-wide arena (its high end with
  // kFlagHighEnd). When the arena has no room, or size is 0, GetData is null.
  BundleWrapper(uint32_t size, uint32_t flags);
  // Returns the run to the arena.
  ~BundleWrapper() override;

  uint8_t* GetData() const { return data_; }
  uint32_t GetSize() const { return size_; }
  uint32_t GetFlags() const { return flags_; }

 private:
  uint8_t* data_ = nullptr;  // cleared by the arena when the arena goes
  uint32_t size_ = 0;
  uint32_t flags_ = 0;
};
