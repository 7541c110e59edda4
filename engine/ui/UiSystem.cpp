/*
 * Connects one App to the UI, pointer input, collider contacts and localization. installUi first
 * registers the component types, then hands the app callbacks that forward to shared, process-wide
 * objects such as input() and eventSystem(). The app's events and frame phases drive those
 * callbacks, so little happens here after set-up.
 */
#include "engine/ui/UiSystem.h"

#include "engine/app/App.h"
#include "engine/input/Collider.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/ui/BackKey.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasCache.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Widgets.h"

namespace eng {

// The strings are the type names scene files use, and some differ from the class: UiImage goes by
// "Image". Changing one breaks the scenes that name it.
void registerUiComponents() {
  registerComponentType<RectTransform>("RectTransform");
  registerComponentType<Canvas>("Canvas");
  registerComponentType<CanvasGroup>("CanvasGroup");
  registerComponentType<RectMask>("RectMask");
  registerComponentType<InputBlocker>("InputBlocker");
  registerComponentType<UiImage>("Image");
  registerComponentType<Label>("Label");
  registerComponentType<LocalizedText>("LocalizedText");
  registerComponentType<Button>("Button");
  registerComponentType<ScrollView>("ScrollView");
  registerComponentType<RecyclingList>("RecyclingList");
  registerComponentType<Carousel>("Carousel");
  registerComponentType<TextField>("TextField");
  registerComponentType<LayoutGroup>("LayoutGroup");
  registerComponentType<SafeAreaFitter>("SafeAreaFitter");
  registerComponentType<BoxCollider2D>("BoxCollider2D");
  registerComponentType<CircleCollider2D>("CircleCollider2D");
  registerComponentType<PolygonCollider2D>("PolygonCollider2D");
  registerComponentType<BackKey>("BackKey");
}

void installUi(App& app, RenderSystem* rs) {
  registerUiComponents();
  // The provider captures the bare pointer, so the render system must outlive the canvases' use of
  // it.
  if (rs) Canvas::setCameraProvider([rs] { return rs->camera().position(); });
  app.addEventHandler([](const SDL_Event& e) { return input().handleEvent(e); });
  // A static initialiser runs once per process, so a second App does not add a second listener and
  // one back press stays one press.
  static const int backListener = input().backListeners.add([] { backKeys().press(); });
  (void)backListener;
  app.addFrameHook(FramePhase::BeforeUpdate, [] { eventSystem().update(); });
  app.addFrameHook(FramePhase::AfterFixed, [] { physics2d::updateContacts(); });
  app.addFrameHook(FramePhase::EndOfFrame, [] { input().endFrame(); });
  localization().initialize();
  app.addShutdownHook([] { localization().finishLoading(); });
  if (app.config().verifyUiCache) {
    CanvasCache::setVerify(true);
    app.addExitHook([] {
      // Both counters are read when the exit hook runs, so they cover the frames verified up to
      // then.
      uint64_t n = CanvasCache::framesVerified(), bad = CanvasCache::framesDiffering();
      if (bad) logError("UI cache: ", bad, " of ", n, " canvas frames differ from a full redraw");
      else logInfo("UI cache: all ", n, " canvas frames equal a full redraw");
    });
  }
}

}  // namespace eng
