#pragma once

// The untyped argument word of script messages, timed messages and every
// broadcast that forwards them. It is pointer-sized: plain numbers are stored
// as they are, anything larger travels as a pointer (hit records, strings,
// nodes, and the out-values a query writes before it returns).

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

class MessageArgument {
 public:
  constexpr MessageArgument() noexcept = default;
  // Implicit, so senders can pass a number or a pointer as they stand.
  template <class T>
    requires std::integral<T> || std::is_enum_v<T>
  constexpr MessageArgument(T value) noexcept : word_(static_cast<std::intptr_t>(value)) {}
  constexpr MessageArgument(std::nullptr_t) noexcept {}
  template <class T>
  MessageArgument(T* pointer) noexcept
      : word_(reinterpret_cast<std::intptr_t>(const_cast<std::remove_cv_t<T>*>(pointer))) {}

  constexpr std::intptr_t AsInt() const noexcept { return word_; }
  // Message numbers and states are 32-bit: the low word.
  constexpr std::int32_t AsInt32() const noexcept { return static_cast<std::int32_t>(word_); }
  constexpr bool IsNull() const noexcept { return word_ == 0; }

  template <class T>
  T* As() const noexcept {
    return reinterpret_cast<T*>(word_);
  }
  const char* AsString() const noexcept { return As<const char>(); }

  // Whether the word can be the address of a T. Plain numbers travel in the same word;
  // nothing is mapped below 64 KiB and user addresses stay below 2^48, so a word outside
  // that range, or one not aligned for T, is a number and no place to write or read.
  template <class T>
  bool PointsTo() const noexcept {
    const auto word = static_cast<std::uintptr_t>(word_);
    constexpr std::uintptr_t kLowest = 0x10000;
    if (word < kLowest || word % alignof(T) != 0) return false;
    if constexpr (sizeof(std::uintptr_t) >= 8) return word < (std::uintptr_t{1} << 48);
    return true;
  }

  // Out-parameters: the sender points the argument at a cleared variable and
  // the receiver writes its answer there before returning. A null argument
  // takes no answer; the return says whether one was written.
  template <class T>
  bool Write(const T& value) const noexcept {
    T* out = As<T>();
    if (out == nullptr) {
      return false;
    }
    *out = value;
    return true;
  }
  // A bool answer is one byte, a count or a state a 32-bit integer.
  bool WriteBool(bool value) const noexcept { return Write<bool>(value); }
  bool WriteInt(std::int32_t value) const noexcept { return Write<std::int32_t>(value); }
  bool WriteFloat(float value) const noexcept { return Write<float>(value); }

  // The value the argument points to, or `fallback` for a null argument.
  template <class T>
  T Read(const T& fallback) const noexcept {
    const T* in = As<const T>();
    return in != nullptr ? *in : fallback;
  }

  constexpr bool operator==(const MessageArgument&) const noexcept = default;

 private:
  std::intptr_t word_ = 0;
};

static_assert(sizeof(MessageArgument) == sizeof(void*), "the message argument must hold a pointer");
