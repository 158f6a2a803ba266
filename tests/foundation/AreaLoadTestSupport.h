#pragma once

// A synthetic level on disk for the area-load tests: every bundle carries an "id.txt"
// naming it, so a test can tell which bundles reached which cache, in which order.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/AssetCache.h"
#include "foundation/File.h"
#include "foundation/ReadDevice.h"
#include "foundation/bundles/AreaLoad.h"
#include "foundation/bundles/BundleArena.h"
#include "foundation/bundles/BundleDirectory.h"
#include "platform/FileTestFolder.h"
#include "tools/hotbuild/HotBuilder.h"

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Bytes zlib cannot shrink, so compressed and inflated sizes stay close.
inline std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

inline HotBuilder LabelledBundle(const std::string& label) {
  HotBuilder builder;
  builder.AddStored("id.txt", Bytes(label));
  return builder;
}

// A world or models-and-animations bundle: two labelled nested bundles.
inline HotBuilder NestingBundle(const std::string& label, const char* first, const char* second) {
  HotBuilder builder = LabelledBundle(label);
  if (first != nullptr) builder.AddNested(first, LabelledBundle(label + "/" + first));
  if (second != nullptr) builder.AddNested(second, LabelledBundle(label + "/" + second));
  return builder;
}

// The label of a bundle in memory; "?" when it has none.
inline std::string LabelOf(const BundleWrapper* bundle) {
  if (bundle == nullptr || bundle->GetData() == nullptr) return "?";
  const BundleDirectory directory(*bundle);
  const std::optional<BundleEntry> entry = directory.Find("id.txt");
  if (!entry) return "?";
  const uint8_t* data = directory.GetStoredData(*entry);
  return data != nullptr ? std::string(reinterpret_cast<const char*>(data), entry->size) : "?";
}

// The labels of a cache's lent bundles in lending order; kept ones end in '*'.
inline std::vector<std::string> LentLabels(const AssetCache& cache) {
  std::vector<std::string> labels;
  for (const LentBundle& lent : cache.GetBundles()) labels.push_back(LabelOf(lent.bundle.Get()) + (lent.keep ? "*" : ""));
  return labels;
}

// A cache of nothing: what matters here is which bundles it is lent.
class BundleOnlyCache : public AssetCache {
 protected:
  std::unique_ptr<CachedAsset> LoadAsset(const std::string&) override { return nullptr; }
};

// A level folder under a fresh data root, and an arena of a test's size.
class AreaLoadFixture : public ::testing::Test {
 protected:
  static constexpr uint64_t kArenaSize = 4u << 20;  // 128 blocks

  void SetUp() override {
    DestroyBundleArena();
    previousArenaSize_ = GetBundleArenaSize();
    SetBundleArenaSize(kArenaSize);
  }
  void TearDown() override {
    DestroyBundleArena();
    SetBundleArenaSize(previousArenaSize_);
  }

  std::string Level() const { return root.Path() + "/Levels/Bayou"; }

  void Write(const std::string& relative, const HotBuilder& builder) {
    root.Write("Levels/Bayou/" + relative, "");
    ASSERT_TRUE(builder.WriteFile(root / ("Levels/Bayou/" + relative)));
  }
  void WriteRaw(const std::string& relative, const std::vector<uint8_t>& bytes) {
    root.Write("Levels/Bayou/" + relative, std::string(bytes.begin(), bytes.end()));
  }

  FileTestFolder root;

 private:
  uint64_t previousArenaSize_ = 0;
};
