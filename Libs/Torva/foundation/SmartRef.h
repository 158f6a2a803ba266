#pragma once

// Counted engine objects. The count starts at 0; whoever creates an object takes
// the first reference, and the last release deletes it through the virtual
// destructor. Counts change atomically, so references may be dropped on any
// thread; the object's own teardown decides what that thread may touch.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

class SmartBase {
 public:
  SmartBase() = default;
  // Holders keep raw pointers into counted objects: never copy or move one.
  SmartBase(const SmartBase&) = delete;
  SmartBase& operator=(const SmartBase&) = delete;
  virtual ~SmartBase() = default;

  void AddRef() { count_.fetch_add(1, std::memory_order_relaxed); }
  // Deletes the object when the count reads zero afterwards.
  void Release() {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int32_t GetRefCount() const { return count_.load(std::memory_order_acquire); }

 private:
  std::atomic<int32_t> count_{0};
};

// The owning counted pointer: holds one reference while it is set.
template <class T>
class SmartRef {
 public:
  SmartRef() = default;
  SmartRef(std::nullptr_t) {}
  // Takes a reference (the first one for a new object).
  explicit SmartRef(T* object) : object_(object) {
    if (object_ != nullptr) object_->AddRef();
  }
  SmartRef(const SmartRef& other) : SmartRef(other.object_) {}
  SmartRef(SmartRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <class U>
  SmartRef(const SmartRef<U>& other) : SmartRef(other.Get()) {}
  ~SmartRef() { Release(); }

  SmartRef& operator=(const SmartRef& other) {
    Assign(other.object_);
    return *this;
  }
  SmartRef& operator=(SmartRef&& other) noexcept {
    if (this != &other) {
      T* old = std::exchange(object_, std::exchange(other.object_, nullptr));
      if (old != nullptr) old->Release();
    }
    return *this;
  }
  SmartRef& operator=(std::nullptr_t) {
    Release();
    return *this;
  }

  // Drops the held reference; the ref is empty afterwards.
  void Release() {
    if (T* old = std::exchange(object_, nullptr)) old->Release();
  }
  // References the new object first, so assigning an object to itself is safe.
  void Assign(T* object) {
    if (object != nullptr) object->AddRef();
    T* old = std::exchange(object_, object);
    if (old != nullptr) old->Release();
  }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  friend bool operator==(const SmartRef& a, const SmartRef& b) { return a.object_ == b.object_; }
  friend bool operator==(const SmartRef& a, std::nullptr_t) { return a.object_ == nullptr; }

 private:
  T* object_ = nullptr;
};
