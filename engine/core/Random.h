#pragma once
// The one random service the game draws from. With --seed every draw of a run repeats.
// Whole-number draws exclude the upper bound; real-number draws include both ends.
#include <cstdint>
#include <random>

namespace eng {

class Random {
public:
  explicit Random(uint64_t seed = 0x5eed5eedULL) : engine_(seed) {}
  void seed(uint64_t s) { engine_.seed(s); }

  // A whole number in [minInclusive, maxExclusive); answers minInclusive when the range is empty.
  int range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int64_t> d(minInclusive, int64_t(maxExclusive) - 1);
    return int(d(engine_));
  }
  // A real number in [minInclusive, maxInclusive].
  float range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    std::uniform_real_distribution<double> d(0.0, 1.0);
    // [0,1) scaled onto the closed interval: the top end is reachable through rounding, as in engines.
    double v = minInclusive + d(engine_) * (double(maxInclusive) - minInclusive) * (1.0 + 1e-7);
    return float(v > maxInclusive ? maxInclusive : v);
  }
  float value01() { return range(0.f, 1.f); }
  std::mt19937_64& engine() { return engine_; }

private:
  std::mt19937_64 engine_;
};

// The game's shared generator (seeded from --seed, else from the clock at start-up).
Random& random();

}  // namespace eng
