// The contact-sheet viewer: a grid of a topic's items and the model in a full outfit, read from a
// resource root laid out as the game ships it (tasks.json, topic_N.json, pictures at their resource names).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace art::sheet {

// Content path -> file under the resource root (".bytes" dropped); empty when the path is absolute or
// climbs out of the root, so a catalog can never make the viewer read elsewhere.
std::filesystem::path resourceFile(const std::filesystem::path& resources, std::string contentPath);

// Every item of topic `topic`: thumbnail, front picture (over its back picture) and id, one cell each.
bool renderTopicSheet(const std::filesystem::path& resources, int topic, const std::filesystem::path& out,
                      std::string& error);

struct OutfitOptions {
  int topic = -1;          // -1: the topic of the first task
  uint32_t seed = 0;       // picks one item per type; 0 takes each type's first item
  bool separates = false;  // top and bottom instead of a dress
  bool background = true;  // the task's background behind her
};
// The model wearing one item per type, layered by the types' order_layer (back pictures at the negative),
// with the hat mask applied to the hair as the wardrobe does.
bool renderOutfit(const std::filesystem::path& resources, const OutfitOptions& opt, const std::filesystem::path& out,
                  std::string& error);

// A small but complete sample catalog (tasks.json, one topic file, every item's pictures and the fixed
// art) for trying the viewer and the wardrobe rules without the real content generator.
bool writeSample(const std::filesystem::path& resources, int topic, std::string& error);

}  // namespace art::sheet
