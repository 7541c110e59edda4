#include "engine/render/SpriteMask.h"

#include <nlohmann/json.hpp>

namespace eng {

void SpriteMask::load(const nlohmann::json& f) {
  float ppu = 100.f;
  if (auto it = f.find("ppu"); it != f.end() && it->is_number()) ppu = it->get<float>();
  if (auto it = f.find("sprite"); it != f.end() && it->is_string() && !it->get<std::string>().empty())
    sprite_ = Sprite::fromResource(it->get<std::string>(), ppu);
  if (auto it = f.find("alphaCutoff"); it != f.end() && it->is_number()) alphaCutoff_ = it->get<float>();
  if (auto it = f.find("frontSortingLayer"); it != f.end() && it->is_string())
    setFrontSortingLayer(it->get<std::string>());
  if (auto it = f.find("backSortingLayer"); it != f.end() && it->is_string())
    setBackSortingLayer(it->get<std::string>());
  if (auto it = f.find("frontSortingOrder"); it != f.end() && it->is_number()) setFrontSortingOrder(it->get<int>());
  if (auto it = f.find("backSortingOrder"); it != f.end() && it->is_number()) setBackSortingOrder(it->get<int>());
  if (auto it = f.find("customRange"); it != f.end() && it->is_boolean()) custom_ = it->get<bool>();
}

std::unique_ptr<Component> SpriteMask::clone() const {
  auto m = std::make_unique<SpriteMask>();
  m->sprite_ = sprite_;
  m->alphaCutoff_ = alphaCutoff_;
  m->custom_ = custom_;
  m->front_ = front_;
  m->back_ = back_;
  return m;
}

}  // namespace eng
