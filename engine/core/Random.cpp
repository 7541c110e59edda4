/*
 * Holds the shared generator, built on the first call.
 */
#include "engine/core/Random.h"

namespace eng {
Random& random() {
  static Random r;
  return r;
}
}  // namespace eng
