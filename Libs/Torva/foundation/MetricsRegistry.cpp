#include "foundation/MetricsRegistry.h"

MetricsRegistry::MetricsRegistry() {
  scopes_[kRootKey] = Scope{"Unaccounted", 0.0};
  stack_.push_back(kRootKey);
}

MetricsRegistry& MetricsRegistry::Instance() {
  static MetricsRegistry registry;
  return registry;
}

const MetricsRegistry::Scope* MetricsRegistry::FindScope(std::uint32_t key) const {
  const auto found = scopes_.find(key);
  return found != scopes_.end() ? &found->second : nullptr;
}
