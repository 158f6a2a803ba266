#pragma once

// The scripts of the shop's four picture frames. They only tell which frame they
// are; the level data binds each class to its frame.

#include <cstdint>

#include "objects/CritterMain.h"

class PictureFrameMain : public CritterMain {
 public:
  explicit PictureFrameMain(TorvaSceneNode* node) : CritterMain(node) {}
  ~PictureFrameMain() override;

  virtual int32_t GetFrameNumber() const = 0;
};

class PictureFrameAMain : public PictureFrameMain {
 public:
  explicit PictureFrameAMain(TorvaSceneNode* node) : PictureFrameMain(node) {}
  int32_t GetFrameNumber() const override { return 0; }
};

class PictureFrameBMain : public PictureFrameMain {
 public:
  explicit PictureFrameBMain(TorvaSceneNode* node) : PictureFrameMain(node) {}
  int32_t GetFrameNumber() const override { return 2; }
};

class PictureFrameCMain : public PictureFrameMain {
 public:
  explicit PictureFrameCMain(TorvaSceneNode* node) : PictureFrameMain(node) {}
  int32_t GetFrameNumber() const override { return 1; }
};

class PictureFrameDMain : public PictureFrameMain {
 public:
  explicit PictureFrameDMain(TorvaSceneNode* node) : PictureFrameMain(node) {}
  int32_t GetFrameNumber() const override { return 3; }
};
