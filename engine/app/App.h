#pragma once
// The application: SDL, the window (or the headless canvas), the renderer and the frame loop.
//
// Every frame: SDL events (quit, focus, background, resize; then the registered event handlers),
// then FrameLoop::frame (see FrameLoop.h), with render and present supplied from here. The design
// canvas is 750 x 1334 portrait; a window letterboxes it at any size. Headless runs draw with the
// software renderer into an off-screen canvas of exactly that size, advance simulated time by a
// fixed dt per frame and never sleep, so their pixels repeat.
#include <SDL.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/AppConfig.h"
#include "engine/app/FrameLoop.h"
#include "engine/app/FramePixels.h"
#include "engine/core/DesignCanvas.h"
#include "engine/core/Math.h"

namespace eng {

inline constexpr int kCanvasWidth = design::kWidth;
inline constexpr int kCanvasHeight = design::kHeight;

// Where the whole canvas sits, centred, in an output of w x h pixels (bars on the long side): the
// same fit the camera draws with.
struct Letterbox {
  float scale = 1, x = 0, y = 0;
  static Letterbox fit(int outputWidth, int outputHeight);
  Vec2 toCanvas(Vec2 outputPixel) const { return {(outputPixel.x - x) / scale, (outputPixel.y - y) / scale}; }
};

class App {
public:
  explicit App(AppConfig config);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The running app (nullptr before construction and in tests without one).
  static App* current();

  // SDL, window or canvas, renderer, data folder, log file, seed, clocks, resource root.
  // False with a message for the player (e.g. no display) when the app cannot start.
  bool init(std::string& error);
  // Loads the start scene and runs frames until quit (or --frames); returns the exit code.
  int run();
  // Stops the device services, destroys the scenes (their onDestroy runs, and what they write is
  // committed), runs the shutdown hooks and quits SDL's video; the destructor does it when not
  // done before.
  void shutdown();
  // Ends the process after shutdown() without static destructors.
  [[noreturn]] static void endProcess(int code);
  // The game's way out once run() has returned (main's last call). What must outlive the process
  // is durable by then: preferences commit every frame, on quit and once more here. The scenes,
  // the renderer's textures, the HTTP worker and audio are left to the kernel, which takes a whole
  // address space back faster than a teardown can give it back piece by piece; the exit hooks run,
  // a window is closed through SDL, then endProcess(code). AddressSanitizer builds take the whole
  // shutdown() first, so the teardown code stays checked there.
  [[noreturn]] void quitProcess(int code);
  // Runs exactly one frame (tests drive the app with it).
  void runFrame();
  void requestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

  const AppConfig& config() const { return config_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }
  bool headless() const { return config_.headless; }
  SDL_Renderer* renderer() const { return renderer_; }
  SDL_Window* window() const { return window_; }
  // Audio opened (a machine without a sound card runs silent).
  bool audioAvailable() const { return audio_; }

  // Frames per second to aim for (0: as fast as vsync or the CPU allows) and vertical sync.
  // Headless runs ignore both: they never wait.
  void setTargetFrameRate(int fps) { targetFps_ = fps; }
  int targetFrameRate() const { return targetFps_; }
  void setVSync(bool on);

  // Event handlers see every SDL event after the app has handled quit, focus and pause; a handler
  // answering true consumes it (later handlers do not see it). Pointer coordinates are already in
  // canvas pixels (0..750, 0..1334, y down; on the letterbox bars they fall outside that range):
  // mouse motion (x, y, xrel, yrel), mouse buttons (x, y) and fingers (x, y, dx, dy as floats, no
  // longer SDL's normalised window fractions).
  using EventHandler = std::function<bool(const SDL_Event&)>;
  int addEventHandler(EventHandler fn);
  void removeEventHandler(int id);
  int addFrameHook(FramePhase phase, FrameLoop::Hook fn) { return frameLoop().addFrameHook(phase, std::move(fn)); }
  void removeFrameHook(int id) { frameLoop().removeFrameHook(id); }

  // What draws the scene after the clear (the render system). Overlays use AfterRender hooks.
  using SceneRenderer = std::function<void(SDL_Renderer*)>;
  void setSceneRenderer(SceneRenderer fn) { sceneRenderer_ = std::move(fn); }
  void setClearColor(SDL_Color c) { clear_ = c; }

  // Calls `fn` with the pixels of this frame once it has been drawn completely (before present).
  void captureEndOfFrame(std::function<void(const FramePixels&)> fn);
  // Window point -> canvas pixel (the letterbox the camera draws with).
  Vec2 windowToCanvas(float x, float y) const;
  // Where the canvas lies in the output, in output pixels.
  SDL_Rect canvasRect() const;
  // The canvas as it is now (headless: exact 750 x 1334; window: the letterboxed viewport).
  FramePixels readPixels() const;

  // Hooks other modules set before run(): the automation driver gets --script; modules that need
  // the config (server URL, offline) read config().
  using ScriptRunner = std::function<bool(App&, const std::filesystem::path&)>;
  static void setScriptRunner(ScriptRunner fn);

  // Runs at shutdown after the scenes are gone and before the renderer is destroyed (GPU resources).
  // Not on quitProcess's way out, which tears nothing down.
  void addShutdownHook(std::function<void()> fn) { shutdownHooks_.push_back(std::move(fn)); }
  // Runs once on every way out, torn down or not, before anything is destroyed: summary lines.
  void addExitHook(std::function<void()> fn) { exitHooks_.push_back(std::move(fn)); }

  // Focus and pause as components saw them last.
  bool hasFocus() const { return focus_; }
  bool paused() const { return pausedApp_; }
  // Sends focus or pause to every component (the events call these; tests may too).
  void setAppFocus(bool focus);
  void setAppPaused(bool paused);

private:
  void pollEvents();
  void handleEvent(const SDL_Event& e);
  void render();
  void present();
  void pace(uint64_t frameStart);
  void printFrameStats() const;
  std::string startScene();

  AppConfig config_;
  std::filesystem::path dataDir_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* canvas_ = nullptr;
  bool sdl_ = false, audio_ = false, quit_ = false, shutDown_ = false;
  bool focus_ = true, pausedApp_ = false;
  int targetFps_ = 60;
  bool vsync_ = true;
  uint64_t lastCounter_ = 0;
  SDL_Color clear_{0, 0, 0, 255};
  SceneRenderer sceneRenderer_;
  std::vector<std::pair<int, EventHandler>> handlers_;
  int nextHandler_ = 1;
  std::vector<std::function<void(const FramePixels&)>> captures_;
  std::vector<std::function<void()>> shutdownHooks_, exitHooks_;
  void runExitHooks();
  int framesRun_ = 0;
  bool screenshotDone_ = false;
  std::vector<float> frameMs_;  // --frame-stats: each frame's work, pacing left out
};

}  // namespace eng
