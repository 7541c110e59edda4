// Anchors the game library while its folders fill up.
namespace stylora {
const char* gameName() { return "Stylora"; }
}  // namespace stylora
