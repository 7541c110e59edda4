/*
 * Collects the registration calls of the engine and of the game's own areas into one function, so
 * a program that loads scene files needs a single call before it does so.
 */
#include "game/GameComponents.h"

#include "engine/motion/Particles.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/EngineComponents.h"
#include "engine/ui/UiSystem.h"
#include "game/boot/BootComponents.h"
#include "game/boot/SortingLayers.h"
#include "game/events/leaderboard/LeaderboardGenerator.h"
#include "game/judging/competitor/CompetitorModel.h"
#include "game/match/browser/ItemScrollView.h"
#include "game/match/flow/GameController.h"
#include "game/match/makeup/DrawController.h"
#include "game/match/result/ResultModule.h"
#include "game/match/screen/UIController.h"
#include "game/match/screen/parts/ScreenParts.h"
#include "game/match/tutorial/TutorialGameplay.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/menu/MenuPopups.h"
#include "game/services/ServiceComponents.h"
#include "game/ui/CurrencyFly.h"

namespace stylora {

// A new group of component types needs its call added here. The engine's groups come before the
// game's, and the sorting layers before both.
void registerGameComponents() {
  installGameSortingLayers();
  eng::registerEngineComponents();
  eng::registerRenderComponents();
  eng::registerParticleComponents();
  eng::registerUiComponents();
  registerServiceComponents();
  registerGameUiComponents();
  registerBootComponents();
  registerMenuComponents();
  // This class registers itself through a static method; the calls around it are free functions.
  LeaderboardGenerator::registerType();
  registerItemControllerComponent();
  registerBrowserComponents();
  registerCompetitorComponents();
  registerMakeupComponents();
  registerTutorialComponents();
  registerMatchFlowComponents();
  registerMatchScreenComponents();
  registerScreenPartComponents();
  registerResultModule();
}

}  // namespace stylora
