/*
 * Emits, moves and draws short-lived sprites from a node. Each update runs simulate, which ages
 * and moves the living particles, then turns the emission time that passed into bursts and a
 * steady rate, both going through emit to spawnOne. draw and worldBounds read the same particle
 * list, whose positions are in world or node space depending on worldSpace. The codecs and fields
 * at the end load the settings from JSON.
 */
#include "engine/motion/Particles.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/motion/Animator.h"
#include "engine/render/SpriteField.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/time/Time.h"

namespace eng {
namespace {
constexpr float kPi = 3.14159265358979f;

Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
}  // namespace

// No keys means a factor of 1, which leaves the size unchanged. The scan stops at the first key
// not before t, so keys must be in ascending order. Keys (0, 1) and (1, 0) give 0.75 at t = 0.25.
float LifeCurve::at(float t) const {
  if (keys.empty()) return 1.f;
  if (t <= keys.front().first) return keys.front().second;
  for (size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].first) {
      float span = keys[i].first - keys[i - 1].first;
      float f = span > 0 ? (t - keys[i - 1].first) / span : 1.f;
      return keys[i - 1].second + (keys[i].second - keys[i - 1].second) * f;
    }
  return keys.back().second;
}

// The empty default is white because draw multiplies this with the start colour, which white
// leaves as it is.
Color LifeGradient::at(float t) const {
  if (keys.empty()) return Color::white();
  if (t <= keys.front().first) return keys.front().second;
  for (size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].first) {
      float span = keys[i].first - keys[i - 1].first;
      return mix(keys[i - 1].second, keys[i].second, span > 0 ? (t - keys[i - 1].first) / span : 1.f);
    }
  return keys.back().second;
}

// Restarts the emission clock, bursts included, but keeps the particles already alive.
void ParticleSystem::play() {
  if (!seeded_) {
    // Drawn from the game's generator so a seeded run repeats its sparks too.
    random_.seed(uint64_t(eng::random().range(0, 0x7fffffff)));
    seeded_ = true;
  }
  playing_ = true;
  time_ = 0.f;
  emitCarry_ = 0.f;
  cycle_ = 0;
  nextBurst_ = 0;
}

// Stopping ends emission alone: unless cleared, living particles go on moving in simulate until
// their lifetime runs out.
void ParticleSystem::stop(bool clearParticles) {
  playing_ = false;
  if (clearParticles) particles_.clear();
}

void ParticleSystem::onEnable() {
  if (playOnAwake && !playing_) play();
}

void ParticleSystem::spawnOne() {
  // At the limit the request is dropped, not kept for later.
  if (int(particles_.size()) >= maxParticles) return;
  Particle p;
  Vec2 offset{};
  Vec2 dir{0.f, 1.f};
  switch (shape) {
    case EmitShape::Point: {
      float a = random_.range(0.f, 2 * kPi);
      dir = {std::cos(a), std::sin(a)};
      break;
    }
    case EmitShape::Circle: {
      float a = random_.range(0.f, 2 * kPi);
      // The square root spreads particles evenly over the disc's area; a plain random radius would
      // crowd the centre. A draw of 0.25 lands at half the radius.
      float r = radius * std::sqrt(random_.value01());
      dir = {std::cos(a), std::sin(a)};
      offset = dir * r;
      break;
    }
    case EmitShape::Box: {
      offset = {random_.range(-0.5f, 0.5f) * boxSize.x, random_.range(-0.5f, 0.5f) * boxSize.y};
      dir = {0.f, 1.f};
      break;
    }
    case EmitShape::Cone: {
      // 90 degrees is straight up and coneAngle opens to each side, so 20 gives directions from 70
      // to 110 degrees.
      float a = (90.f + random_.range(-coneAngle, coneAngle)) * kPi / 180.f;
      dir = {std::cos(a), std::sin(a)};
      offset = {random_.range(-radius, radius), 0.f};
      break;
    }
  }
  offset = {offset.x * shapeScale.x, offset.y * shapeScale.y};
  float speed = startSpeed.draw(random_);
  // World-space particles take the node's matrix once, at birth, so they stay behind when the node
  // moves. The direction is normalised after the transform to keep the node's scale out of the
  // speed; a node scaled to zero gives no velocity. Local particles get the matrix in draw
  // instead.
  if (worldSpace) {
    const Affine2& m = node().worldMatrix();
    p.position = m.apply(offset);
    Vec2 d = m.applyVector(dir);
    float len = d.length();
    p.velocity = len > 0 ? d * (speed / len) : Vec2{};
  } else {
    p.position = offset;
    p.velocity = dir * speed;
  }
  // The lower bound keeps draw from dividing age by a zero lifetime.
  p.lifetime = std::max(0.001f, startLifetime.draw(random_));
  p.startSize = startSize.draw(random_);
  p.rotation = startRotation.draw(random_);
  p.angularVelocity = angularVelocity.draw(random_);
  p.startColor = mix(startColorA, startColorB, random_.value01());
  particles_.push_back(p);
}

// Seeds for itself, so it also works before play and while emission is stopped.
void ParticleSystem::emit(int count) {
  if (!seeded_) {
    random_.seed(uint64_t(eng::random().range(0, 0x7fffffff)));
    seeded_ = true;
  }
  for (int i = 0; i < count; ++i) spawnOne();
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0.f) return;
  // Age and move what is alive first, so particles born this step start at age 0.
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
  }
  // Removing at age >= lifetime keeps the life fraction in draw below 1.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  if (!playing_) return;
  float prev = time_;
  time_ += dt;
  if (time_ < startDelay) return;
  // From here on times count from the end of startDelay. With a delay of 0.5, a step from 0.4 to
  // 0.6 emits for 0 to 0.1.
  float from = std::max(0.f, prev - startDelay);
  float to = time_ - startDelay;
  // One pass per cycle the step touches. With a duration of 1 and a rate of 10, a step from 0.75
  // to 1.25 first adds 2.5 and emits 2, then adds 2.5 to the 0.5 carried over and emits 3.
  while (true) {
    float cycleStart = float(cycle_) * duration;
    float cycleEnd = cycleStart + duration;
    float segEnd = std::min(to, cycleEnd);
    // nextBurst_ remembers what this cycle has fired, so no burst repeats on a later frame.
    // Stopping at the first one still ahead relies on bursts being sorted by time.
    for (; nextBurst_ < bursts.size(); ++nextBurst_) {
      float bt = cycleStart + bursts[nextBurst_].time;
      if (bt > segEnd) break;
      emit(bursts[nextBurst_].count);
    }
    if (rateOverTime > 0.f) {
      emitCarry_ += rateOverTime * std::max(0.f, segEnd - std::max(from, cycleStart));
      int n = int(emitCarry_);
      emitCarry_ -= float(n);
      emit(n);
    }
    // Without the duration test a looping system of zero length would stay in this loop for good,
    // as cycleEnd would not move.
    if (to < cycleEnd || duration <= 0.f) break;
    if (!looping) {
      playing_ = false;
      break;
    }
    ++cycle_;
    nextBurst_ = 0;
    from = cycleEnd;
  }
}

// Built on first use and shared by the systems that have no sprite. It is white so the particle's
// colour tints it fully, and its alpha fades smoothly to the rim: half way out it is 0.5, stored
// as 128.
std::shared_ptr<Sprite> ParticleSystem::dot() {
  static std::shared_ptr<Sprite> shared;
  if (!shared) {
    const int n = 32;
    auto tex = std::make_shared<Texture>(n, n);
    std::vector<uint8_t> px(size_t(n) * n * 4);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
        float d = std::sqrt(dx * dx + dy * dy);
        float a = std::clamp(1.f - d, 0.f, 1.f);
        a = a * a * (3 - 2 * a);
        uint8_t* p = &px[(size_t(y) * n + x) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = uint8_t(a * 255.f + 0.5f);
      }
    tex->setImage(n, n, std::move(px));
    shared = Sprite::create(tex, float(n));
  }
  return shared;
}

void ParticleSystem::draw(RenderContext& ctx) {
  if (particles_.empty()) return;
  std::shared_ptr<Sprite> s = sprite ? sprite : dot();
  if (!s || !s->texture) return;
  // World-space positions already include the node's matrix; applying it again would move them
  // twice.
  const Affine2 toWorld = worldSpace ? Affine2::identity() : node().worldMatrix();
  const float w = float(s->rect.w), h = float(s->rect.h);
  if (w <= 0 || h <= 0) return;
  for (const auto& p : particles_) {
    float t = p.age / p.lifetime;
    float size = p.startSize * sizeOverLife.at(t);
    if (size <= 0.f) continue;
    Color c = mul(p.startColor, colorOverLife.at(t));
    if (c.a <= 0.f) continue;
    // Image pixels (top-left origin, v down) to a square of `size` world units centred on the particle.
    Affine2 image{size / w, 0, 0, -size / h, -size / 2, size / 2};
    // Read right to left: image pixels become a centred square, which is turned and moved to the
    // particle, then taken to the world.
    Affine2 place = Affine2::trs(p.position, p.rotation, {1, 1});
    ctx.drawImage(*s->texture, s->rect, toWorld * place * image, c);
  }
}

Bounds ParticleSystem::worldBounds() const {
  Bounds b;
  const Affine2 toWorld = worldSpace ? Affine2::identity() : node().worldMatrix();
  for (const auto& p : particles_) {
    float half = p.startSize * 0.5f;
    Vec2 c = toWorld.apply(p.position);
    b.encapsulate(Bounds::fromCenterSize(c, {half * 2, half * 2}));
  }
  return b;
}

template <>
struct FieldCodec<MinMax> {
  // One number, or [min, max].
  static bool read(const nlohmann::json& j, MinMax& v, std::string& why) {
    if (j.is_number()) return v = MinMax(j.get<float>()), true;
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number())
      return v = MinMax(j[0].get<float>(), j[1].get<float>()), true;
    return why = "expects a number or [min, max]", false;
  }
  // Equal ends are written as a single number, the short form that read accepts.
  static nlohmann::json write(const MinMax& v) { return v.min == v.max ? nlohmann::json(v.min) : nlohmann::json{v.min, v.max}; }
};

// Life keys are [t, value] pairs.
template <class V>
struct FieldCodec<std::pair<float, V>> {
  static bool read(const nlohmann::json& j, std::pair<float, V>& v, std::string& why) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number()) return why = "expects [t, value]", false;
    v.first = j[0].get<float>();
    return FieldCodec<V>::read(j[1], v.second, why);
  }
  static nlohmann::json write(const std::pair<float, V>& v) { return {v.first, FieldCodec<V>::write(v.second)}; }
};

template <>
struct FieldCodec<ParticleBurst> {
  // {"time": seconds, "count": n}
  static bool read(const nlohmann::json& j, ParticleBurst& v, std::string& why) {
    if (!j.is_object()) return why = "expects {\"time\", \"count\"}", false;
    // Filled locally, so a bad key leaves v alone, and a key that is left out keeps its default.
    ParticleBurst b;
    for (auto& [key, value] : j.items()) {
      bool ok = key == "time"    ? FieldCodec<float>::read(value, b.time, why)
                : key == "count" ? FieldCodec<int>::read(value, b.count, why)
                                 : (why = "has an unknown key \"" + key + "\"", false);
      if (!ok) return false;
    }
    v = b;
    return true;
  }
  static nlohmann::json write(const ParticleBurst& v) { return {{"time", v.time}, {"count", v.count}}; }
};

namespace {
constexpr FieldNames<bool> kSpaces[] = {{"world", true}, {"local", false}};
constexpr FieldNames<EmitShape> kShapes[] = {
    {"point", EmitShape::Point}, {"circle", EmitShape::Circle}, {"box", EmitShape::Box}, {"cone", EmitShape::Cone}};
}  // namespace

void ParticleSystem::onUpdate(float dt) { simulate(unscaledTime ? gameTime().unscaledDeltaTime() : dt); }

void ParticleSystem::fields(FieldList& f) {
  Renderable::fields(f);
  // Main settings.
  f("unscaledTime", unscaledTime), f("duration", duration), f("looping", looping);
  f("playOnAwake", playOnAwake), f("startDelay", startDelay), f("startLifetime", startLifetime);
  f("startSpeed", startSpeed), f("startSize", startSize), f("startRotation", startRotation);
  f("angularVelocity", angularVelocity), f("gravity", gravity), f("maxParticles", maxParticles);
  // Setting both ends gives particles one plain colour, since spawnOne mixes between the two.
  f("startColor", startColorA).then([this] { startColorB = startColorA; });
  f("startColorB", startColorB), f("simulationSpace", worldSpace, kSpaces);
  // Emission and shape.
  f("rateOverTime", rateOverTime);
  // simulate needs this order; code that fills bursts directly has to sort them itself.
  f("bursts", bursts).then([this] {
    std::sort(bursts.begin(), bursts.end(), [](auto& a, auto& b) { return a.time < b.time; });
  });
  f("shape", shape, kShapes), f("radius", radius), f("coneAngle", coneAngle);
  f("boxSize", boxSize), f("shapeScale", shapeScale);
  // Over the particle's life, and the picture.
  f("sizeOverLife", sizeOverLife.keys), f("colorOverLife", colorOverLife.keys);
  spriteFields(f, sprite, ppu_);
}

// Animator is registered here too, so one call covers both component types.
void registerParticleComponents() {
  registerComponentType<ParticleSystem>("ParticleSystem");
  registerComponentType<Animator>("Animator");
}

}  // namespace eng
