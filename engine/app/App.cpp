#include "engine/app/App.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "engine/core/LargeBlocks.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/net/DeviceServices.h"
#include "engine/render/PictureCache.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/time/Time.h"

namespace eng {
namespace {
App* g_current = nullptr;
App::ScriptRunner& scriptRunner() {
  static App::ScriptRunner r;
  return r;
}
constexpr const char* kHeadlessHint = "stylora --headless --frames 120 --screenshot out.png";
}  // namespace

App::App(AppConfig config) : config_(std::move(config)) { g_current = this; }

App::~App() { shutdown(); }

void App::runExitHooks() {
  auto hooks = std::move(exitHooks_);
  exitHooks_.clear();
  for (auto& fn : hooks) fn();
}

void App::shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  runExitHooks();
  if (g_current == this) stopDeviceServices();
  frameLoop().setRender(nullptr);
  frameLoop().setPresent(nullptr);
  scenes().reset();
  // What the scene wrote on its way out (onDestroy) is kept too.
  prefs().commit();
  for (auto& fn : shutdownHooks_) fn();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (canvas_) SDL_FreeSurface(canvas_);
  if (window_) SDL_DestroyWindow(window_);
  // Audio is left to the end of the process: quitting it joins SDL's audio thread, which first
  // sleeps out two buffers so the sound can drain (46 ms with the dummy driver), a wait for sound
  // nobody hears any more. Preferences were committed above.
  if (sdl_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (g_current == this) g_current = nullptr;
}

App* App::current() { return g_current; }

void App::quitProcess(int code) {
#if defined(__SANITIZE_ADDRESS__)
  shutdown();
#else
  if (!shutDown_) {
    shutDown_ = true;
    prefs().commit();
    runExitHooks();
    // A window goes the ordinary way, so the desktop gets back whatever SDL changed for it.
    if (window_) {
      if (renderer_) SDL_DestroyRenderer(renderer_);
      SDL_DestroyWindow(window_);
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
  }
#endif
  endProcess(code);
}

void App::endProcess(int code) {
  // Everything that must last is written (preferences committed, the log flushed line by line);
  // static destructors would only tear down what threads still running (the string-table
  // loader, SDL's audio thread) may be using.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

void App::setScriptRunner(ScriptRunner fn) { scriptRunner() = std::move(fn); }

bool App::init(std::string& error) {
  if (config_.headless) {
    // The caller's environment may name a real driver; a headless run must never open a window.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  // Before SDL allocates its surfaces: full-screen pixels on huge pages are cheap to give back.
  installLargeBlocksForSdl();
  // No SDL timer subsystem: nothing uses SDL timers, and it is a thread to start and to join.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = config_.headless ? concat("SDL could not start: ", SDL_GetError())
                             : concat("No display found, so no game window can open (", SDL_GetError(),
                                      "). Run the game headless instead, for example:\n  ", kHeadlessHint);
    return false;
  }
  sdl_ = true;
  if (!config_.headless) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::string_view(driver) == "dummy" || std::string_view(driver) == "offscreen")) {
      error = concat("No display found (video driver \"", driver, "\"). Run the game headless instead, for example:\n  ",
                     kHeadlessHint);
      return false;
    }
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    audio_ = true;
  } else {
    logWarning("No audio device; running silent (", SDL_GetError(), ")");
  }

  // Data folder and log file first, so everything after is logged there too.
  if (!config_.dataDir.empty()) {
    dataDir_ = config_.dataDir;
  } else if (char* p = SDL_GetPrefPath("Stylora", "Stylora")) {
    dataDir_ = p;
    SDL_free(p);
  } else {
    dataDir_ = std::filesystem::temp_directory_path() / "stylora";
  }
  std::error_code ec;
  std::filesystem::create_directories(dataDir_, ec);
  if (ec) {
    error = concat("Cannot create the data folder ", dataDir_.string(), ": ", ec.message());
    return false;
  }
  setLogFile(dataDir_ / "debug.log");

  if (!config_.resources.empty()) {
    std::string why;
    if (!setResourceRoot(config_.resources, &why)) {
      error = concat("Cannot use --resources: ", why);
      return false;
    }
  } else if (char* base = SDL_GetBasePath()) {
    std::filesystem::path root = std::filesystem::path(base) / "resources";
    SDL_free(base);
    std::filesystem::path pack = root;
    pack += ".pak";
    // The build tree holds the folder; an installed game ships only the pack.
    if (std::filesystem::is_directory(root)) {
      setResourceRoot(root);
    } else if (std::filesystem::is_regular_file(pack)) {
      std::string why;
      if (!setResourceRoot(pack, &why)) {
        error = concat("Cannot use the built-in resources ", pack.string(), ": ", why);
        return false;
      }
    }
  }

  // Preferences, content server address, offline switch and analytics queue, now that the data
  // folder and the resources are known.
  startDeviceServices({dataDir_, config_.server, config_.offline});

  if (config_.seed) {
    random().seed(*config_.seed);
  } else {
    random().seed(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                  uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
  }
  if (config_.timeScale != 1.f) gameTime().setTimeScale(config_.timeScale);
  if (config_.headless && config_.seed) installDeviceClock(std::make_unique<FixedDeviceClock>(kSeededDeviceClockStart, 0, true));

  if (config_.headless) {
    // Pictures decoded in the background arrive in the frame after they were asked for, run after
    // run, so the pixels repeat.
    addFrameHook(FramePhase::EndOfFrame, [] { pictures().waitForDecodes(); });
    // ARGB8888, the format every texture is uploaded in: copies onto the canvas need no conversion.
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, kCanvasWidth, kCanvasHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = canvas_ ? SDL_CreateSoftwareRenderer(canvas_) : nullptr;
    if (!renderer_) {
      error = concat("Cannot create the off-screen canvas: ", SDL_GetError());
      return false;
    }
  } else {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // Fit the portrait canvas to nine tenths of the display's height.
    int h = kCanvasHeight / 2, w = kCanvasWidth / 2;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
      h = int(usable.h * 0.9);
      w = h * kCanvasWidth / kCanvasHeight;
    }
    window_ = SDL_CreateWindow("Stylora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      error = concat("Cannot open the game window: ", SDL_GetError(), "\nRun the game headless instead, for example:\n  ",
                     kHeadlessHint);
      return false;
    }
    // Any size letterboxes; below a fifth of the design the screens are no longer usable.
    SDL_SetWindowMinimumSize(window_, kCanvasWidth / 5, kCanvasHeight / 5);
    vsync_ = config_.vsync;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | (vsync_ ? SDL_RENDERER_PRESENTVSYNC : 0));
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      error = concat("Cannot create a renderer: ", SDL_GetError());
      return false;
    }
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

  frameLoop().setRender([this] { render(); });
  frameLoop().setPresent([this] { present(); });
  logInfo("Stylora ", STYLORA_VERSION, " (", STYLORA_BUILD_NUMBER, ") ", config_.headless ? "headless" : "window",
          ", data ", dataDir_.string(), ", resources ", resourceRoot().string());
  return true;
}

void App::setVSync(bool on) {
  vsync_ = on;
  if (renderer_ && !config_.headless) SDL_RenderSetVSync(renderer_, on ? 1 : 0);
}

int App::addEventHandler(EventHandler fn) {
  int id = nextHandler_++;
  handlers_.emplace_back(id, std::move(fn));
  return id;
}

void App::removeEventHandler(int id) {
  for (auto& h : handlers_)
    if (h.first == id) h.second = nullptr;
}

void App::captureEndOfFrame(std::function<void(const FramePixels&)> fn) { captures_.push_back(std::move(fn)); }

FramePixels App::readPixels() const {
  FramePixels px;
  if (!renderer_) return px;
  SDL_Rect area = canvasRect();
  if (area.w <= 0 || area.h <= 0) return px;
  px.width = area.w;
  px.height = area.h;
  px.rgba.resize(size_t(area.w) * area.h * 4);
  if (SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_RGBA32, px.rgba.data(), area.w * 4) != 0) {
    logError("Reading the frame failed: ", SDL_GetError());
    return {};
  }
  return px;
}

Letterbox Letterbox::fit(int w, int h) {
  Letterbox b;
  if (w <= 0 || h <= 0) return b;
  b.scale = std::min(float(w) / kCanvasWidth, float(h) / kCanvasHeight);
  b.x = (float(w) - kCanvasWidth * b.scale) * 0.5f;
  b.y = (float(h) - kCanvasHeight * b.scale) * 0.5f;
  return b;
}

SDL_Rect App::canvasRect() const {
  int w = kCanvasWidth, h = kCanvasHeight;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  Letterbox b = Letterbox::fit(w, h);
  int x = int(std::lround(b.x)), y = int(std::lround(b.y));
  int cw = std::min(w - x, int(std::lround(kCanvasWidth * b.scale)));
  int ch = std::min(h - y, int(std::lround(kCanvasHeight * b.scale)));
  return {x, y, cw, ch};
}

Vec2 App::windowToCanvas(float x, float y) const {
  int ww = kCanvasWidth, wh = kCanvasHeight, ow = kCanvasWidth, oh = kCanvasHeight;
  if (window_) SDL_GetWindowSize(window_, &ww, &wh);
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  // Window coordinates are in points; the output may have more pixels (high-density displays).
  float px = ww > 0 ? x * float(ow) / float(ww) : x, py = wh > 0 ? y * float(oh) / float(wh) : y;
  return Letterbox::fit(ow, oh).toCanvas({px, py});
}

void App::setAppFocus(bool focus) {
  if (focus_ == focus) return;
  focus_ = focus;
  scenes().forEachRoot([&](Node& r) { r.broadcastAppFocus(focus); });
}

void App::setAppPaused(bool paused) {
  if (pausedApp_ == paused) return;
  pausedApp_ = paused;
  scenes().forEachRoot([&](Node& r) { r.broadcastAppPause(paused); });
  // The OS may kill a backgrounded app without another word: what is written, including what the
  // pause hooks just wrote, must be durable now.
  if (paused) prefs().commit();
}

void App::handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      quit_ = true;
      prefs().commit();
      break;
    case SDL_APP_WILLENTERBACKGROUND: setAppPaused(true); break;
    case SDL_APP_DIDENTERFOREGROUND: setAppPaused(false); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: setAppFocus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: setAppFocus(false); break;
        case SDL_WINDOWEVENT_MINIMIZED: setAppPaused(true); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: setAppPaused(false); break;
        default: break;
      }
      break;
    default: break;
  }
  SDL_Event ev = e;
  auto toCanvas = [&](int& x, int& y) {
    Vec2 c = windowToCanvas(float(x), float(y));
    x = int(std::floor(c.x));
    y = int(std::floor(c.y));
  };
  if (ev.type == SDL_MOUSEMOTION) {
    Vec2 origin = windowToCanvas(0, 0), rel = windowToCanvas(float(ev.motion.xrel), float(ev.motion.yrel));
    ev.motion.xrel = int(std::lround(rel.x - origin.x));
    ev.motion.yrel = int(std::lround(rel.y - origin.y));
    toCanvas(ev.motion.x, ev.motion.y);
  }
  if (ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP) toCanvas(ev.button.x, ev.button.y);
  if (ev.type == SDL_FINGERDOWN || ev.type == SDL_FINGERUP || ev.type == SDL_FINGERMOTION) {
    // SDL reports fingers normalised to the window; every pointer reaches handlers in canvas pixels.
    int ww = kCanvasWidth, wh = kCanvasHeight;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    Vec2 origin = windowToCanvas(0, 0);
    Vec2 c = windowToCanvas(ev.tfinger.x * float(ww), ev.tfinger.y * float(wh));
    Vec2 d = windowToCanvas(ev.tfinger.dx * float(ww), ev.tfinger.dy * float(wh));
    ev.tfinger.x = c.x;
    ev.tfinger.y = c.y;
    ev.tfinger.dx = d.x - origin.x;
    ev.tfinger.dy = d.y - origin.y;
  }
  for (size_t i = 0; i < handlers_.size(); ++i) {
    auto fn = handlers_[i].second;
    if (fn && fn(ev)) break;
  }
}

void App::pollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handleEvent(e);
  std::erase_if(handlers_, [](auto& h) { return !h.second; });
}

void App::render() {
  SDL_SetRenderDrawColor(renderer_, clear_.r, clear_.g, clear_.b, clear_.a);
  SDL_RenderClear(renderer_);
  if (sceneRenderer_) sceneRenderer_(renderer_);
}

void App::present() {
  bool lastFrame = config_.frames >= 0 && framesRun_ + 1 >= config_.frames;
  if (!captures_.empty() || (lastFrame && !config_.screenshot.empty())) {
    FramePixels px = readPixels();
    auto captures = std::move(captures_);
    captures_.clear();
    for (auto& fn : captures) fn(px);
    if (lastFrame && !config_.screenshot.empty()) {
      if (!px.empty() && writeImageFile(config_.screenshot, px)) logInfo("Screenshot saved to ", config_.screenshot.string());
      screenshotDone_ = true;
    }
  }
  SDL_RenderPresent(renderer_);
}

void App::pace(uint64_t frameStart) {
  if (config_.headless) return;
  double freq = double(SDL_GetPerformanceFrequency());
  double budget = 0;
  if (pausedApp_) budget = 0.1;  // minimised: vsync no longer blocks, so do not spin
  else if (targetFps_ > 0 && !vsync_) budget = 1.0 / targetFps_;
  if (budget <= 0) return;
  double spent = double(SDL_GetPerformanceCounter() - frameStart) / freq;
  if (spent < budget) SDL_Delay(uint32_t((budget - spent) * 1000.0));
}

void App::runFrame() {
  uint64_t now = SDL_GetPerformanceCounter();
  double dt = config_.dt;
  if (!config_.headless) {
    dt = lastCounter_ ? double(now - lastCounter_) / double(SDL_GetPerformanceFrequency()) : 1.0 / 60.0;
    lastCounter_ = now;
  }
  pollEvents();
  frameLoop().frame(dt);
  updateDeviceServices();
  ++framesRun_;
  if (config_.frameStats)
    frameMs_.push_back(float(double(SDL_GetPerformanceCounter() - now) * 1000.0 / double(SDL_GetPerformanceFrequency())));
  pace(now);
}

void App::printFrameStats() const {
  if (frameMs_.empty()) {
    std::printf("frame time: no frames\n");
    return;
  }
  std::vector<float> s = frameMs_;
  std::sort(s.begin(), s.end());
  auto at = [&](double q) { return s[std::min(s.size() - 1, size_t(q * double(s.size() - 1) + 0.5))]; };
  std::printf("frame time over %zu frames: median %.2f ms, p99 %.2f ms, max %.2f ms\n", s.size(), at(0.5), at(0.99),
              s.back());
  std::fflush(stdout);
}

std::string App::startScene() {
  if (!config_.scene.empty()) return config_.scene;
  for (auto& name : scenes().buildList())
    if (isSafeRelativePath(name) && findResource(concat("scenes/", name))) return name;
  return {};
}

int App::run() {
  std::string scene = startScene();
  if (scene.empty()) {
    logError("No scene to start: the build list names no scene file under ", resourceRoot().string(), "/scenes");
    return 2;
  }
  // The script starts before the start scene is built: its first lines seed a fresh install.
  if (!config_.script.empty()) {
    if (!scriptRunner()) {
      logError("--script needs the automation driver, which this build does not have");
      return 2;
    }
    if (!scriptRunner()(*this, config_.script)) return 2;
  }
  if (!scenes().loadScene(scene)) return 2;
  while (!quit_ && (config_.frames < 0 || framesRun_ < config_.frames)) runFrame();
  if (!config_.screenshot.empty() && !screenshotDone_) {
    // Quit from the window: draw the final state once more to save it.
    render();
    FramePixels px = readPixels();
    if (!px.empty() && writeImageFile(config_.screenshot, px)) logInfo("Screenshot saved to ", config_.screenshot.string());
  }
  prefs().commit();
  logInfo("Stylora quits after ", framesRun_, " frames");
  if (config_.frameStats) printFrameStats();
  return 0;
}

}  // namespace eng
