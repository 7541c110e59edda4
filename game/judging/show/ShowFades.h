#pragma once
// Fading a piece of a screen as a whole: through its canvas group when it has one (the score
// group, the result panel's backdrop), otherwise through its own picture or label.
#include "engine/motion/Tween.h"

namespace eng {
class Node;
}

namespace stylora::show {

void setAlpha(eng::Node& node, float alpha);
float alphaOf(const eng::Node& node);
// Tied to the node: it dies with it.
eng::Tween fade(eng::Node& node, float to, float seconds);

}  // namespace stylora::show
