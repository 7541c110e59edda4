#pragma once
// Pictures as scene-file fields: {"sprite": "uploads/item/x.png", "ppu": 50}. The picture is a
// built-in resource; "ppu" (pixels per world unit, 100 when absent) is read first, whatever the
// order in the file. The tree dump writes the sprite's name.
#include <memory>

#include "engine/render/Texture.h"
#include "engine/scene/Fields.h"

namespace eng {

template <>
struct FieldCodec<std::shared_ptr<Sprite>> {
  // At 100 pixels per unit; spriteFields() reads the "ppu" beside it.
  static bool read(const nlohmann::json& j, std::shared_ptr<Sprite>& s, std::string& why);
  static nlohmann::json write(const std::shared_ptr<Sprite>& s) { return s ? s->name : std::string(); }
};

// Declares "ppu" (load only: the picture keeps it) and "sprite"; an empty name keeps the picture.
void spriteFields(FieldList& f, std::shared_ptr<Sprite>& sprite, float& ppu);

}  // namespace eng
