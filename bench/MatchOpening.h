#pragma once
// The match benches all open the same match: task 101 of topic 1, reached the way the menu hands a
// match over (the screen built once so its services are up, the task and topic chosen, the player's
// values read, then the screen built again for that task). Each bench sets up its engine and prefs
// first and passes its own frame step.
#include <string>

#include "engine/scene/SceneManager.h"
#include "game/data/loading/ContentPath.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"

template <class Frame>
void openTask101Match(Frame&& frame) {
  eng::scenes().loadScene("GamePlay");
  frame();
  frame();
  auto* ld = stylora::LoadData::instance();
  for (const auto& t : ld->taskData.tasks)
    if (t.id == 101) ld->task = t;
  ld->GetTopic();
  ld->GetTopicData(stylora::topicFileName(1), [](const std::string&) {});
  stylora::GameManager::instance()->GetValue();
  eng::scenes().loadScene("GamePlay");
}
