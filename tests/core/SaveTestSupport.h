#pragma once

// A level manager whose saves go to a fresh save root, with a fixed UTC
// clock for save names and a recording hero, for the save tests.

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "core/SaveDiary.h"
#include "core/SaveSlot.h"
#include "foundation/TextData.h"
#include "foundation/Xdf.h"
#include "platform/Directory.h"
#include "platform/FileTestFolder.h"
#include "scene/TorvaSceneNode.h"

// 21 April 2017, 15:15:10 UTC.
inline constexpr int64_t kSaveTime = 1492787710;

class SaveHero : public HeroInterface {
 public:
  SaveHero() : node_(0) {}
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  TorvaSceneNode* GetHeroNode() const override { return present ? const_cast<TorvaSceneNode*>(&node_) : nullptr; }
  void SaveProperties(std::string& text) const override { text += properties; }

  bool present = true;
  std::string properties = "\tLives = 3;\n";

 private:
  TorvaSceneNode node_;
};

class SaveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_ / "saves";
    SaveDiary::SetSaveRootOverride(root_);
    SetSaveNameClock([this] { return now_; });
    manager_ = LevelManager::Create();
    CoreServices::SetHero(&hero_);
  }
  void TearDown() override {
    platform::ClearFileFaults();
    CoreServices::SetHero(nullptr);
    LevelManager::Destroy();
    SetSaveNameClock({});
    SaveDiary::SetSaveRootOverride({});
  }

  // A loaded level of normal play, with a selected slot.
  CurrentLevel& EnterLevel(const std::string& path, const std::string& area) {
    manager_->currentLevel = std::make_unique<CurrentLevel>();
    manager_->currentLevel->levelPath = path;
    manager_->currentLevel->areaName = area;
    // As after a load: play goes on in the loaded level.
    manager_->nextLevel = path;
    manager_->loadKind = kLoadRequested;
    if (manager_->currentSlot < 0) manager_->currentSlot = manager_->AddSaveSlot();
    return *manager_->currentLevel;
  }

  // Sub-folders of the save root.
  std::set<std::string> SaveFolders() const {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root_, error)) {
      if (entry.is_directory()) names.insert(entry.path().filename().string());
    }
    return names;
  }

  FileTestFolder folder_;
  std::string root_;
  int64_t now_ = kSaveTime;
  SaveHero hero_;
  LevelManager* manager_ = nullptr;
};

// Sets a folder's last-write time, in seconds since 1970.
inline void SetFolderTime(const std::string& path, int64_t seconds) {
  const struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The plain text of a "progress.tdf" file; empty when it is no valid envelope.
inline std::string ReadProgressText(const std::string& path) {
  std::string text;
  UnmaskXdf(ReadFileBytes(path), text);
  return text;
}

// The stored text of one entry of a "DEAR" file, read straight from its bytes.
inline std::string ReadArchiveEntry(const std::string& path, const std::string& name) {
  const std::string bytes = ReadFileBytes(path);
  const auto u32 = [&bytes](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return v;
  };
  if (bytes.size() < 16) return {};
  const uint32_t count = u32(8);
  for (uint32_t i = 0; i < count && 16 + 64 * size_t(i + 1) <= bytes.size(); ++i) {
    const size_t record = 16 + 64 * size_t(i);
    if (std::string(bytes.c_str() + record, strnlen(bytes.c_str() + record, 48)) != name) continue;
    const uint32_t compressed = u32(record + 48);
    const uint32_t size = u32(record + 52);
    const uint32_t offset = u32(record + 56);
    if (size_t(offset) + compressed > bytes.size()) return {};
    std::string out(size, '\0');
    uLongf outSize = size;
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                   reinterpret_cast<const Bytef*>(bytes.data() + offset), compressed) != Z_OK) {
      return {};
    }
    out.resize(outSize);
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
  }
  return {};
}
