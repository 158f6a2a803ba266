#pragma once

// The porch's puzzle: the hero carries the record album to the phonograph and plays it from
// its use pad; while the ditty plays Chicory attacks the dancing rag doll and he can get
// past. Also the hero cranking the handle, the album he carries, the record on the
// turntable and the rag dolls.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class PhonographMain : public CritterMain {
 public:
  enum State : int32_t { kStateUnused = -1, kStateSilent = 0, kStatePlaying = 1, kStatePlayed = 2 };
  static constexpr int32_t kMessageLink = 7;
  static constexpr int32_t kMessageStop = 20;
  // The hero's script drops what he carries.
  static constexpr int32_t kMessageDrop = 23;
  static constexpr int32_t kMessagePlay = 20;
  static constexpr int32_t kMessageDollStop = 21;

  explicit PhonographMain(TorvaSceneNode* node);
  ~PhonographMain() override;

  bool IsActivatable() override;
  void Activate() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  void SetState(int32_t newState) override;

  // Whether the hero carries a node named "RecordAlbum" in any case.
  static bool HeroCarriesAlbum();

  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> spareClip;
  AssetHandle<AnimationClip> playClip;
  NodeLink recordOnPlayer;
  NodeLink activatorNode;

 private:
  // The record on the turntable, made once: a second load finds it there.
  void SpawnRecord();
};

// The hero cranking the phonograph's handle, without control until his clip ends.
class TaddoPlayPhonograph : public CritterMain {
 public:
  explicit TaddoPlayPhonograph(TorvaSceneNode* node);

  void OnAnimationFinished() override;
};

class RecordAlbum : public CarriedObject {};

// A light thing to carry.
class RecordAlbumMain : public CarriedObjectMain {
 public:
  explicit RecordAlbumMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

// The record on the turntable: it rests at the end of its turn until told to play again.
class RecordOnPlayerMain : public CritterMain {
 public:
  static constexpr int32_t kMessagePlay = 20;

  explicit RecordOnPlayerMain(TorvaSceneNode* node);
  ~RecordOnPlayerMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  AssetHandle<AnimationClip> playClip;
};

// A rag doll at Chicory's home: it dances into her attack while the music plays.
class RagDollMain : public CritterMain {
 public:
  enum State : int32_t { kStateIdle = 0, kStateAttacked = 1 };
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageAttack = 20;
  static constexpr int32_t kMessageIdle = 21;

  explicit RagDollMain(TorvaSceneNode* node);
  ~RagDollMain() override;

  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> attackClip;
};
