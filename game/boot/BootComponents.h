#pragma once

namespace stylora {
// The boot screen's controller and the transition cover, for scene files.
void registerBootComponents();
}
