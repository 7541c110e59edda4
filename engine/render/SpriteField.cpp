/*
 * Reads sprites from scene files by picture resource name, either at a fixed 100 ppu or at the ppu
 * field beside the sprite.
 */
#include "engine/render/SpriteField.h"

namespace eng {

namespace {
bool readSprite(const nlohmann::json& j, std::shared_ptr<Sprite>& s, float ppu, std::string& why) {
  if (!j.is_string()) return why = "expects a picture resource name", false;
  // An empty name succeeds and leaves the current sprite in place.
  if (!j.get_ref<const std::string&>().empty()) s = Sprite::fromResource(j.get<std::string>(), ppu);
  return true;
}
}  // namespace

bool FieldCodec<std::shared_ptr<Sprite>>::read(const nlohmann::json& j, std::shared_ptr<Sprite>& s,
                                               std::string& why) {
  return readSprite(j, s, 100.f, why);
}

void spriteFields(FieldList& f, std::shared_ptr<Sprite>& sprite, float& ppu) {
  f("ppu", ppu).loadOnly();
  // ppu is read when the lambda runs, so it must be loaded before the sprite.
  f("sprite", sprite).reader([&sprite, &ppu](const nlohmann::json& j, std::string& why) {
    return readSprite(j, sprite, ppu, why);
  });
}

}  // namespace eng
