#pragma once
// Requests tied to a node: pass requestOwner(node) as the owner of a request, and when the node
// goes away (its destroy listeners run as it is freed) the request is cancelled and its callback
// never runs. One owner per node, however many requests it makes.
#include "engine/net/Http.h"

namespace eng {

class Node;

HttpOwner& requestOwner(Node& node);

}  // namespace eng
