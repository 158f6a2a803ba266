#pragma once

// What the area load asks of services that come later: the world loader, the load
// screen and the language; and the sound manager's voices. Until a subsystem fills its
// part, the defaults keep a load going without it: no world, no screen to keep up,
// nothing to silence.

#include <memory>
#include <string>
#include <string_view>

#include "foundation/SmartRef.h"
#include "foundation/bundles/BundleWrapper.h"

class LoadScreen;
class TextData;

class AreaLoadServices {
 public:
  virtual ~AreaLoadServices() = default;

  // Builds the world from its data and geometry bundles; an empty name and no bundles
  // when either is missing. Returns the world's text data (the caller's) or null.
  virtual std::unique_ptr<TextData> LoadWorld(std::string_view areaName, SmartRef<BundleWrapper> data,
                                              SmartRef<BundleWrapper> geometry);

  // One step of the load screen between loading steps. It pumps the engine's messages
  // and so its read scheduler; without a load screen only the scheduler is pumped.
  virtual void PumpLoadScreen(LoadScreen* screen);
  // When the screen finished fading in, on the core clock, and how long it stays up
  // after that. Without a screen nothing holds the load.
  virtual double GetLoadScreenFinishTime(LoadScreen* screen);
  virtual double GetMinimumDisplayTime(LoadScreen* screen);

  // The flush's sound step before the sound cache's purge: release the pooled voices
  // with their buffers, stop every voice, free the stream-buffer cache.
  virtual void FlushSoundVoices();

  // "en", "fr", "de" or "es": picks the language variants of the bundles.
  virtual std::string GetLanguageCode();

  // The services the area load uses; the defaults when none are installed. The
  // installed ones must outlive every load.
  static AreaLoadServices& Get();
  static void Install(AreaLoadServices* services);
};
