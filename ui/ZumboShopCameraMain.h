#pragma once

// The script of the shop's menu cameras: when the camera's path ends, the menu flight
// is over and the menus read input again. One class per camera node, so that the
// level data can name each camera's own.

#include "scene/TorvaScript.h"

class ZumboShopCameraMain : public TorvaScript {
 public:
  explicit ZumboShopCameraMain(TorvaSceneNode* node);
  ~ZumboShopCameraMain() override;

  void OnAnimationFinished() override;
};

#define ZUMBO_SHOP_CAMERA(ClassName)                                                \
  class ClassName : public ZumboShopCameraMain {                                   \
   public:                                                                         \
    explicit ClassName(TorvaSceneNode* node) : ZumboShopCameraMain(node) {}        \
  }

ZUMBO_SHOP_CAMERA(Camera_ChaptersMain);
ZUMBO_SHOP_CAMERA(Camera_ContinueAMain);
ZUMBO_SHOP_CAMERA(Camera_GameABMain);
ZUMBO_SHOP_CAMERA(Camera_GameBCMain);
ZUMBO_SHOP_CAMERA(Camera_GameCDMain);
ZUMBO_SHOP_CAMERA(Camera_NewGameAMain);
ZUMBO_SHOP_CAMERA(Camera_NewGameBMain);
ZUMBO_SHOP_CAMERA(Camera_NewGameCMain);
ZUMBO_SHOP_CAMERA(Camera_NewGameDMain);
ZUMBO_SHOP_CAMERA(Camera_NewGameMain);
ZUMBO_SHOP_CAMERA(Camera_OptionsMain);
ZUMBO_SHOP_CAMERA(Camera_SavedGameAMain);
ZUMBO_SHOP_CAMERA(Camera_SavedGameBMain);
ZUMBO_SHOP_CAMERA(Camera_SavedGameCMain);
ZUMBO_SHOP_CAMERA(Camera_SavedGameDMain);
ZUMBO_SHOP_CAMERA(Camera_SavedGameMain);
ZUMBO_SHOP_CAMERA(Camera_chaptersCloseUpMain);

#undef ZUMBO_SHOP_CAMERA
