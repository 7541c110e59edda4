#pragma once
// Particle systems: sparks when an item goes on, confetti for a win, coins flying to the balance.
// Emitters spawn particles in bursts and at a rate from a shape; each particle lives for a while,
// moves with its speed and gravity, and changes size and colour over its life. Drawn in sorted order
// like any renderer, so a system can sit above or below UI by its sorting layer.
#include <memory>
#include <vector>

#include "engine/core/Random.h"
#include "engine/render/Renderable.h"
#include "engine/render/Texture.h"

namespace eng {

// A value drawn uniformly between min and max (both included) for each particle.
struct MinMax {
  float min = 0.f, max = 0.f;
  MinMax() = default;
  MinMax(float v) : min(v), max(v) {}
  MinMax(float a, float b) : min(a), max(b) {}
  float draw(Random& r) const { return min == max ? min : r.range(min, max); }
};

// Piecewise-linear values over a particle's life (t = 0 at birth, 1 at death).
struct LifeCurve {
  std::vector<std::pair<float, float>> keys;  // (t, value), sorted; empty means 1 throughout
  float at(float t) const;
};
struct LifeGradient {
  std::vector<std::pair<float, Color>> keys;  // empty means white throughout
  Color at(float t) const;
};

struct ParticleBurst {
  float time = 0.f;  // seconds into each cycle of the system
  int count = 1;
};

enum class EmitShape { Point, Circle, Box, Cone };

struct Particle {
  Vec2 position;  // world, or the system's local space when not simulating in world space
  Vec2 velocity;
  float rotation = 0.f;
  float angularVelocity = 0.f;
  float startSize = 0.f;
  Color startColor;
  float age = 0.f;
  float lifetime = 1.f;
};

class ParticleSystem : public Cloneable<ParticleSystem, Renderable> {
public:
  // Main settings.
  float duration = 1.f;
  bool looping = false;
  bool playOnAwake = true;
  float startDelay = 0.f;
  MinMax startLifetime{1.f};
  MinMax startSpeed{1.f};
  MinMax startSize{0.1f};  // world units; may change while emitting (the next particles use it)
  MinMax startRotation{0.f};
  MinMax angularVelocity{0.f};
  Color startColorA = Color::white(), startColorB = Color::white();  // a random blend of the two
  float gravity = 0.f;  // world units per second squared, pulling down
  int maxParticles = 200;
  bool worldSpace = true;
  // Simulates on real time, so it keeps moving while the game clock is paused (a full-screen ad).
  bool unscaledTime = false;

  // Emission.
  float rateOverTime = 0.f;
  std::vector<ParticleBurst> bursts;

  // Shape, scaled by shapeScale; the cone opens around the node's up direction.
  EmitShape shape = EmitShape::Point;
  float radius = 0.5f;
  Vec2 boxSize{1.f, 1.f};
  float coneAngle = 25.f;  // degrees either side of up
  Vec2 shapeScale{1.f, 1.f};

  LifeCurve sizeOverLife;
  LifeGradient colorOverLife;

  // The particle picture; a soft round dot when none is set.
  std::shared_ptr<Sprite> sprite;

  void play();
  // Stops emitting; particles alive keep going unless clear is set.
  void stop(bool clear = false);
  void clear() { particles_.clear(); }
  bool isPlaying() const { return playing_; }
  bool isAlive() const { return playing_ || !particles_.empty(); }
  size_t particleCount() const { return particles_.size(); }
  const std::vector<Particle>& particles() const { return particles_; }
  void emit(int count);
  // Advances the simulation by dt seconds of game time.
  void simulate(float dt);

  void onEnable() override;
  void onUpdate(float dt) override;
  void draw(RenderContext& ctx) override;
  Bounds worldBounds() const override;
  // The settings above by name; "startColor" sets both colours, "simulationSpace" is "world" or
  // "local", "sprite" and "ppu" name the picture.
  void fields(FieldList& f) override;

private:
  float ppu_ = 100.f;
  void spawnOne();
  std::shared_ptr<Sprite> dot();

  std::vector<Particle> particles_;
  Random random_;
  bool playing_ = false;
  bool seeded_ = false;
  float time_ = 0.f;  // time since play, delay included
  float emitCarry_ = 0.f;
  int cycle_ = 0;
  size_t nextBurst_ = 0;
};

void registerParticleComponents();

}  // namespace eng
