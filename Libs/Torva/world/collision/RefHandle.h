#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <type_traits>
#include <utility>

// One-word counted handle to a record that an owner keeps (a pool or an asset cache).
// The record starts with `std::atomic<int32_t> count`; handles only count their users and
// never free anything: the owner reuses or purges records whose count is zero.
// A record and its handles stay on the thread that owns the pool, so the count is read and
// written without a locked instruction: every move makes and drops several handles.
//
// Copying adds a reference, moving steals it, destruction and Release drop it. Release
// also forgets the record, so no path can drop one reference twice.
template <class T>
class RefHandle {
 public:
  RefHandle() = default;
  // Takes a new reference to record (null allowed).
  explicit RefHandle(T* record) : record_(record) { AddRef(record_); }
  RefHandle(const RefHandle& other) : record_(other.record_) { AddRef(record_); }
  RefHandle(RefHandle&& other) noexcept : record_(std::exchange(other.record_, nullptr)) {}
  ~RefHandle() { Release(); }

  RefHandle& operator=(const RefHandle& other) {
    Assign(other);
    return *this;
  }
  RefHandle& operator=(RefHandle&& other) noexcept {
    if (this != &other) {
      Release();
      record_ = std::exchange(other.record_, nullptr);
    }
    return *this;
  }

  // Drops this handle's reference, if any, and leaves the handle null.
  void Release() {
    if (record_ != nullptr) {
      const int32_t before = record_->count.load(std::memory_order_relaxed);
      assert(before > 0 && "reference count went below zero");
      record_->count.store(before - 1, std::memory_order_release);
      record_ = nullptr;
    }
  }

  // Releases the held record and shares other's (either may be null; self-assignment is safe).
  void Assign(const RefHandle& other) {
    T* record = other.record_;
    AddRef(record);
    Release();
    record_ = record;
  }

  bool IsSet() const { return record_ != nullptr; }
  explicit operator bool() const { return record_ != nullptr; }
  T* Get() const { return record_; }
  T* operator->() const { return record_; }
  T& operator*() const { return *record_; }
  bool operator==(const RefHandle& other) const { return record_ == other.record_; }

 private:
  static void AddRef(T* record) {
    static_assert(std::is_same_v<decltype(record->count), std::atomic<int32_t>>,
                  "a counted record starts with std::atomic<int32_t> count");
    if (record != nullptr) {
      record->count.store(record->count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
  }

  T* record_ = nullptr;
};
