/*
 * Ties the names "Loading" and "Transistion" to their classes, so scene files can create both.
 */
#include "game/boot/BootComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/boot/Loading.h"
#include "game/boot/Transistion.h"

namespace stylora {

void registerBootComponents() {
  eng::registerComponentType<Loading>("Loading");
  eng::registerComponentType<Transistion>("Transistion");
}

}  // namespace stylora
