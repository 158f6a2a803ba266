/*
 * Registers the four concrete frame classes as scripts and defines their shared base's destructor.
 */
#include "ui/PictureFrameMain.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(PictureFrameAMain);
TORVA_REGISTER_SCRIPT(PictureFrameBMain);
TORVA_REGISTER_SCRIPT(PictureFrameCMain);
TORVA_REGISTER_SCRIPT(PictureFrameDMain);

PictureFrameMain::~PictureFrameMain() = default;
