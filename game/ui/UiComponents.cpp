/*
 * Registers the Counting and CurrencyFly component types with the engine under those same names.
 */
#include "engine/scene/ComponentRegistry.h"
#include "game/ui/Counting.h"
#include "game/ui/CurrencyFly.h"

namespace stylora {

void registerGameUiComponents() {
  eng::registerComponentType<Counting>("Counting");
  eng::registerComponentType<CurrencyFly>("CurrencyFly");
}

}  // namespace stylora
