#pragma once
// Driver verbs of the match screen:
//   start-match TASK [event]  what match setup does for that task, then the GamePlay scene
//   wear ITEM_ID              opens the item's tab and taps it (SelectOnClick), as a cell tap does
namespace stylora {
void registerWardrobeDriverVerbs();
}
