/*
 * Gives the inherited potion script power index 6 and, when its node is a GatorNode, sets the glow
 * outline and switches on the node's draw mode.
 */
#include "objects/AllSeeingEyeMain.h"

#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(AllSeeingEyeMain);

AllSeeingEyeMain::AllSeeingEyeMain(TorvaSceneNode* node) : PotionOfKnowledgeMain(node) {
  powerIndex = kPowerIndex;
  if (auto* model = dynamic_cast<GatorNode*>(node)) {
    // Untextured, white, 0.025 across, not pulsing.
    model->SetOutlineGlow(TextureHandle(), Vector3(1.0f, 1.0f, 1.0f), 0.025f, 0.025f, 0.0f);
    model->SetDrawModeEnabled(true);
  }
}

AllSeeingEyeMain::~AllSeeingEyeMain() = default;
