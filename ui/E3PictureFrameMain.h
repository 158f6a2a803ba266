#pragma once

// The picture frames of the show's demo-selection scene: four frames, each showing the
// movie of one demo area over a placeholder picture, that light up as the player points
// at one (message 20), settle back (21) and play their pick clip (22). A driver that
// registers itself (message 7) hears 22 when a frame's clip ends. The frames only react:
// the level-loaded message 6 settles them. No movie plays on this platform, so the
// placeholder picture always shows.

#include <cstdint>
#include <string>
#include <string_view>

#include "objects/CritterMain.h"
#include "scene/ScriptRef.h"

class E3PictureFrameMain : public CritterMain {
 public:
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateUnselected = 1;
  static constexpr int32_t kStateSelected = 2;
  static constexpr int32_t kStatePicked = 3;
  static constexpr int32_t kMessageLevelLoaded = 6;
  static constexpr int32_t kMessageListen = 7;
  static constexpr int32_t kMessageSelect = 20;
  static constexpr int32_t kMessageUnselect = 21;
  static constexpr int32_t kMessagePick = 22;
  static constexpr int32_t kMessageClipDone = 22;

  E3PictureFrameMain(TorvaSceneNode* node, char letter, std::string_view picture);
  ~E3PictureFrameMain() override;

  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  // The picture's placeholder texture name: the file name without its '_'s, as ".dds".
  static std::string PlaceholderName(std::string_view picture);

  char GetLetter() const { return letter_; }
  TorvaScript* GetListener() const { return listener_.Get(); }
  const AssetHandle<AnimationClip>& GetSelectedClip() const { return selectedClip_; }
  const AssetHandle<AnimationClip>& GetPickClip() const { return pickClip_; }
  const TextureHandle& GetPicture() const { return picture_; }

 private:
  void ShowMeshes(bool lit);

  AssetHandle<AnimationClip> selectedClip_;
  AssetHandle<AnimationClip> pickClip_;
  char letter_ = 'A';
  // A driver deleted first reads as none.
  ScriptRef listener_;
  TextureHandle picture_;
};

class E3PictureFrameAMain : public E3PictureFrameMain {
 public:
  explicit E3PictureFrameAMain(TorvaSceneNode* node)
      : E3PictureFrameMain(node, 'A', "game:\\movies\\e3_movie_mainstreet.xmv") {}
};

class E3PictureFrameBMain : public E3PictureFrameMain {
 public:
  explicit E3PictureFrameBMain(TorvaSceneNode* node)
      : E3PictureFrameMain(node, 'B', "game:\\movies\\e3_movie_sarcoph.xmv") {}
};

class E3PictureFrameCMain : public E3PictureFrameMain {
 public:
  explicit E3PictureFrameCMain(TorvaSceneNode* node)
      : E3PictureFrameMain(node, 'C', "game:\\movies\\e3_movie_zgc.xmv") {}
};

class E3PictureFrameDMain : public E3PictureFrameMain {
 public:
  explicit E3PictureFrameDMain(TorvaSceneNode* node)
      : E3PictureFrameMain(node, 'D', "game:\\movies\\e3_movie_backstoop.xmv") {}
};
