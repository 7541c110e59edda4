#pragma once
// Plugs the UI, pointer input, contacts and localization into the app's frame:
//   SDL events        -> Input (pointer, back key, text)
//   BeforeUpdate      -> EventSystem replays the frame's pointer events (taps, drags)
//   AfterFixed        -> trigger contacts between colliders
//   EndOfFrame        -> Input forgets the frame's presses and text
// and registers every UI and collider component type for scene files.
namespace eng {

class App;
class RenderSystem;

void registerUiComponents();
// Safe to call once per App. With a render system, canvases follow its camera.
void installUi(App& app, RenderSystem* renderSystem = nullptr);

}  // namespace eng
