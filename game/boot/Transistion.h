#pragma once
// The versus card that covers every switch into a match. One copy lives for the whole run on the
// persistent root: match setup fills the names and task and calls StartLoad; the cover's "In"
// animation fires "Load" once the screen is covered (the match scene loads behind it) and
// "PlayParticle"; the match calls LoadDone when it is ready, and "Out" lifts the cover.
// While it is up the cover swallows every tap, so nothing under it can be pressed.
// It is a persistent root of its own ("Transistion", not under the service host): it draws above
// every scene and scripts find its card as "Transistion/Cover".
#include <functional>
#include <memory>
#include <string>

#include "engine/motion/Animator.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"

namespace eng {
class AsyncSceneLoad;
}

namespace stylora {

class Transistion : public eng::Cloneable<Transistion, eng::SingleInstance<Transistion>>,
                    public eng::AnimationEventReceiver {
public:
  enum class State { Idle, Covering, Covered, Uncovering };

  // Set by match setup (or the content loader) before StartLoad.
  std::string taskName;
  // Set in the scene: the nodes it fills, relative to this node.
  std::string coverPath = "Cover", taskNamePath = "Cover/TaskName", opponentTextPath = "Cover/Opponent/Name",
              opponentImagePath = "Cover/Opponent/Avatar", playerTextPath = "Cover/Player/Name",
              playerAvatarPath = "Cover/Player/Avatar", particlePath = "Cover/Particle",
              bannerPath = "Cover/Banner", taskPanelPath = "Cover/TaskPanel", taskNameAnchorPath = "Cover/TaskName";
  // Set in the scene: avatar picture names are prefix + index + ".png".
  std::string avatarPrefix = "avatars/avatar_";
  // Set in the scene: how long "Out" takes before the cover counts as lifted (seconds).
  float outSeconds = 0.6f;
  std::string matchScene = "GamePlay";

  // Who loads the match scene once covered: the main menu plugs its LoadScene in; without one the
  // scene manager loads it directly. Answers false when the load could not start.
  std::function<bool(const std::string& scene)> sceneLoader;
  // Competitor outfits for the match (the content loader); absent-safe.
  std::function<void()> loadOutfits;

  void StartLoad();
  void Load();
  void LoadDone();
  void PlayParticle();

  State state() const { return state_; }
  bool covering() const { return state_ != State::Idle; }

  bool onAnimationEvent(std::string_view function, std::optional<int> intArg) override;
  void onInstanceAwake() override;
  void onStart() override;
  // "cover", "taskNameText", "opponentText", "opponentImage", "playerText", "playerAvatar",
  // "particle", "bannerBackground", "taskPanel" (node paths), "avatarPrefix", "matchScene",
  // "outSeconds".
  void fields(eng::FieldList& f) override;

private:
  void fill();
  void showCover(bool on);
  void uncoverAfterFailure(const std::string& why);
  eng::Routine watchLoad(std::shared_ptr<eng::AsyncSceneLoad> load);
  eng::Routine finishOut();
  State state_ = State::Idle;
  int sceneListener_ = 0;
};

}  // namespace stylora
