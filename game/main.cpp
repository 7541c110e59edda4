#include "engine/core/Log.h"

int main(int argc, char** argv) {
  eng::logInfo("Stylora ", STYLORA_VERSION);
  return 0;
}
