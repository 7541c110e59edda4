#pragma once
// The boot screen: the player's id and language, the consent and tracking steps, a random tip, the
// country background, then the main menu loaded in the background and let in once the intro
// animation, the consent step and the tracking step are all done. The remote settings start with
// the load and are not waited for.
//
// Its animator (on the same node) drives it by events: "StartLoad" at the end of the intro,
// "AcceptChangeScreen" at the end of "Out", "TurnOnParticle" / "TurnOffParticle".
#include <memory>
#include <string>
#include <vector>

#include "engine/motion/Animator.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"

namespace eng {
class AsyncSceneLoad;
class Label;
class UiImage;
class ParticleSystem;
}  // namespace eng

namespace stylora {

class Loading : public eng::Cloneable<Loading, eng::SingleInstance<Loading>>, public eng::AnimationEventReceiver {
public:
  static constexpr const char* LAST_COUNTRY = "LAST_COUNTRY";

  // Set in the scene: the three country backgrounds and the tips (string-table keys).
  std::string backgroundInternational, backgroundIndia, backgroundIndonesia;
  std::vector<std::string> descriptions;
  // Set in the scene: the nodes it fills.
  std::string backgroundPath = "Background", descriptionPath = "Description", versionPath = "Version",
              particlePath = "LoadingParticle", progressPath;

  bool isAnimDone = false;
  bool isATTDone = false;
  bool isConsentGathered = false;
  bool active = false;  // a language switch is in progress

  void StartLoad();
  void AcceptChangeScreen();
  void TurnOnParticle();
  void TurnOffParticle();

  // The background picture for a stored country code.
  static std::string BackgroundFor(const std::string& country, const Loading& l);
  // Selects the stored language's tables; skipped while another selection runs.
  void SelectLanguage();

  bool onAnimationEvent(std::string_view function, std::optional<int> intArg) override;
  void onInstanceAwake() override;
  void onStart() override;
  void onUpdate(float dt) override;
  // "backgroundInternational", "backgroundIndia", "backgroundIndonesia", "descriptions" (string-table
  // keys), "background", "description", "version", "loadingParticle", "progress" (node paths).
  void fields(eng::FieldList& f) override;

  const std::shared_ptr<eng::AsyncSceneLoad>& asyncLoad() const { return asyncLoad_; }

private:
  eng::Routine switchScene();
  std::shared_ptr<eng::AsyncSceneLoad> asyncLoad_;
  bool loadStarted_ = false;
  bool outTriggered_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace stylora
