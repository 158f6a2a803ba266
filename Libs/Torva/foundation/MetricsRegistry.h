#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The frame profiler's named timing scopes. It holds only its root scope, under which
// all frame time is accounted. Main thread only.
class MetricsRegistry {
public:
  struct Scope {
    std::string name;
    double value = 0.0;
  };

  static constexpr std::uint32_t kRootKey = 0;

  static MetricsRegistry& Instance();

  const Scope* FindScope(std::uint32_t key) const;
  std::size_t GetScopeCount() const { return scopes_.size(); }
  // The innermost active scope.
  std::uint32_t GetActiveScope() const { return stack_.back(); }

private:
  MetricsRegistry();

  std::map<std::uint32_t, Scope> scopes_;
  std::vector<std::uint32_t> stack_;
};
