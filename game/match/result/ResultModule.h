#pragma once
// The grading show and the result panel plug into the game: their scene-file types and the
// driver verbs that wait on them.
namespace stylora {
void registerResultModule();
}
