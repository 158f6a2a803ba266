#pragma once

// Bound member-function callbacks and the multicast events built from them. An event
// may be changed by its own listeners while it is being invoked: each Invoke calls the
// delegates listed when it starts, skipping any removed since, so additions wait for
// the next Invoke and the list's storage may move freely.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace TorvaDelegate {

// Flags word of every delegate the engine makes.
inline constexpr uint32_t kDefaultFlags = 1;

class DelegateBase {
 public:
  virtual ~DelegateBase() = default;

  void* GetObject() const { return object_; }
  uint32_t GetFlags() const { return flags_; }
  bool IsBound() const { return object_ != nullptr && sameMethod_ != nullptr; }

 protected:
  // Compares two stored member pointers of one class and signature.
  using SameMethodFn = bool (*)(const DelegateBase&, const DelegateBase&);

  DelegateBase() = default;

  template <class Method>
  void StoreMethod(Method method) {
    static_assert(std::is_member_function_pointer_v<Method>);
    static_assert(sizeof(Method) <= sizeof(method_), "member pointer too large");
    std::memcpy(method_, &method, sizeof(Method));
  }

  template <class Method>
  Method LoadMethod() const {
    Method method;
    std::memcpy(&method, method_, sizeof(Method));
    return method;
  }

  template <class Method>
  static bool SameMethod(const DelegateBase& a, const DelegateBase& b) {
    return a.LoadMethod<Method>() == b.LoadMethod<Method>();
  }

  // Same object, flags and member function (of the same class and signature).
  bool SameBinding(const DelegateBase& other) const {
    return object_ == other.object_ && flags_ == other.flags_ && sameMethod_ == other.sameMethod_ &&
           (sameMethod_ == nullptr || sameMethod_(*this, other));
  }

  // The bound function is kept in its own type's bytes only to call it and compare
  // it with ==, never inspected.
  alignas(std::max_align_t) unsigned char method_[4 * sizeof(void*)] = {};
  void* object_ = nullptr;
  uint32_t flags_ = 0;
  SameMethodFn sameMethod_ = nullptr;
};

// A callback taking one argument of type T (an event pointer or a text pointer).
template <class T>
class Delegate1 : public DelegateBase {
 public:
  using Invoker = void (*)(const Delegate1&, T);

  Delegate1() = default;

  template <class C>
  Delegate1(C* object, void (C::*method)(T), uint32_t flags = kDefaultFlags) {
    using Method = void (C::*)(T);
    StoreMethod<Method>(method);
    object_ = object;
    flags_ = flags;
    sameMethod_ = &DelegateBase::SameMethod<Method>;
    invoker_ = &CallMember<C>;
  }

  // Calls the invoker with this delegate and the argument; an unbound delegate does nothing.
  virtual void Invoke(T argument) const {
    if (invoker_ != nullptr) invoker_(*this, argument);
  }

  bool operator==(const Delegate1& other) const {
    return invoker_ == other.invoker_ && SameBinding(other);
  }

 private:
  template <class C>
  static void CallMember(const Delegate1& self, T argument) {
    C* object = static_cast<C*>(self.object_);
    (object->*(self.template LoadMethod<void (C::*)(T)>()))(argument);
  }

  Invoker invoker_ = nullptr;
};

class EventBase {
 public:
  virtual ~EventBase() = default;
};

// A list of delegates called in order.
template <class T>
class Event1 : public EventBase {
 public:
  using DelegateType = Delegate1<T>;

  Event1() = default;
  Event1(const Event1&) = delete;
  Event1& operator=(const Event1&) = delete;

  // The same binding may be added more than once.
  virtual void Add(const Delegate1<T>& delegate, bool atFront = false) {
    if (atFront) {
      delegates_.insert(delegates_.begin(), delegate);
    } else {
      delegates_.push_back(delegate);
    }
  }

  // Removes every equal entry; the others keep their order. Not listed: no change.
  virtual void Remove(const Delegate1<T>& delegate) {
    std::erase(delegates_, delegate);
    for (Invocation* invocation = invocations_; invocation != nullptr; invocation = invocation->outer) {
      invocation->removed.push_back(delegate);
    }
  }

  // Calls the delegates listed now, in order, except those removed during the call.
  virtual void Invoke(T argument) {
    if (delegates_.empty()) return;
    Invocation invocation{delegates_, {}, invocations_};
    invocations_ = &invocation;
    struct Restore {
      Event1* event;
      Invocation* outer;
      ~Restore() { event->invocations_ = outer; }
    } restore{this, invocation.outer};
    for (const Delegate1<T>& delegate : invocation.snapshot) {
      if (!invocation.removed.empty() && IsRemoved(invocation, delegate)) continue;
      delegate.Invoke(argument);
    }
  }

  size_t GetCount() const { return delegates_.size(); }
  const std::vector<Delegate1<T>>& GetDelegates() const { return delegates_; }
  void Clear() {
    for (Invocation* invocation = invocations_; invocation != nullptr; invocation = invocation->outer) {
      invocation->removed.insert(invocation->removed.end(), delegates_.begin(), delegates_.end());
    }
    delegates_.clear();
  }

 private:
  // One running Invoke; nested Invokes of the same event form a chain.
  struct Invocation {
    std::vector<Delegate1<T>> snapshot;
    std::vector<Delegate1<T>> removed;
    Invocation* outer;
  };

  static bool IsRemoved(const Invocation& invocation, const Delegate1<T>& delegate) {
    for (const Delegate1<T>& removed : invocation.removed) {
      if (removed == delegate) return true;
    }
    return false;
  }

  std::vector<Delegate1<T>> delegates_;
  Invocation* invocations_ = nullptr;
};

}  // namespace TorvaDelegate
