/*
 * Renders a JSON item catalog to PNG with cairo: a grid of the items in one topic, or a figure
 * dressed with at most one item per type. It can also write a sample catalog in the same layout.
 * Catalog picture paths go through resourceFile on both the writing and the reading side, so the
 * two agree on where a file lies. An item's thumb_top is either a marker compared as text or the
 * path of a second picture. The renderers load the catalog, draw, then save, and return false with
 * an error text when a required JSON read or the save fails.
 */
#include "assets/art/contact_sheet/Sheet.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <vector>

#include "assets/art/Art.h"

namespace art::sheet {
namespace fs = std::filesystem;
using nlohmann::json;

// Drops a trailing ".bytes" and joins the rest to root, so "uploads/item/7.png.bytes" becomes
// root/uploads/item/7.png. An empty result means there is no usable path, and Image treats that as
// no picture.
fs::path resourceFile(const fs::path& root, std::string content) {
  const std::string suffix = ".bytes";
  if (content.size() > suffix.size() && content.compare(content.size() - suffix.size(), suffix.size(), suffix) == 0)
    content.resize(content.size() - suffix.size());
  fs::path rel = fs::path(content).lexically_normal();
  // The check needs the normalized form: "a/../../b" becomes "../b", so a leading ".." reveals a
  // path that climbs out of root.
  if (rel.empty() || rel.is_absolute() || rel.has_root_name() || *rel.begin() == "..") return {};
  return root / rel;
}

namespace {
// Both paths serve as markers in thumb_top rather than as back layers. kBlack takes part in the
// shoe order rule and kHead keeps a hat from masking the hair.
const std::string kBlack = "uploads/item/black.png.bytes";
const std::string kHead = "uploads/item/item_head.png.bytes";

bool readJson(const fs::path& file, json& out, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file.string();
    return false;
  }
  try {
    in >> out;
  } catch (const std::exception& e) {
    error = file.string() + ": " + e.what();
    return false;
  }
  return true;
}


// Owns one cairo surface, or null when the path is empty, the file is absent or the PNG can't be
// decoded. Callers test s before use. It can be moved but not copied, so the surface is released
// once.
struct Image {
  cairo_surface_t* s = nullptr;
  Image() = default;
  explicit Image(const fs::path& f) {
    if (f.empty() || !fs::exists(f)) return;
    s = cairo_image_surface_create_from_png(f.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      s = nullptr;
    }
  }
  Image(Image&& o) noexcept : s(o.s) { o.s = nullptr; }
  // The swap hands the old surface to the source object, whose destructor then releases it.
  Image& operator=(Image&& o) noexcept { std::swap(s, o.s); return *this; }
  ~Image() { if (s) cairo_surface_destroy(s); }
  int w() const { return s ? cairo_image_surface_get_width(s) : 0; }
  int h() const { return s ? cairo_image_surface_get_height(s) : 0; }
};

struct TypeInfo {
  int id = 0, order = 0, parent = 0;
  std::string name, category;
};

// The ordered maps make iteration go by ascending type, which keeps the sheet layout and the
// seeded outfit picks repeatable.
struct Catalog {
  std::map<int, TypeInfo> types;
  json tasks;
  std::map<int, json> items;   // type -> items
};

// Reads tasks.json for type details, then topic_N.json for the items. Absent keys fall back to
// defaults, and a type listed twice keeps its last entry. On failure c may be partly filled.
bool loadCatalog(const fs::path& root, int topic, Catalog& c, std::string& error) {
  json tasks;
  if (!readJson(root / "tasks.json", tasks, error)) return false;
  c.tasks = tasks.value("tasks", json::array());
  for (const auto& t : tasks.value("types", json::array())) {
    TypeInfo ti;
    ti.id = t.value("id", 0);
    ti.order = t.value("order_layer", 0);
    ti.parent = t.value("parent_id", 0);
    ti.name = t.value("name", "");
    ti.category = t.value("category", "");
    c.types[ti.id] = ti;
  }
  json data;
  if (!readJson(root / ("topic_" + std::to_string(topic) + ".json"), data, error)) return false;
  for (const auto& it : data.value("types", json::array())) c.items[it.value("type", 0)] = it.value("items", json::array());
  return true;
}

// Tells which types store positions at four times canvas units. Callers multiply by 0.25, so a
// stored 1500 lands at 375. An unknown type counts as make-up only through the fixed ids.
bool quarter(const Catalog& c, int type) {
  auto it = c.types.find(type);
  bool makeUp = it != c.types.end() && it->second.category == "make_up";
  return makeUp || type == 5 || type == 15 || type == 24;
}

// Centres the picture on (cx, cy): a 200x100 picture at scale 0.5 around (375, 600) has its corner
// at (325, 575). The translation must precede the scaling, or the offset would be scaled too.
void paintAt(cairo_t* cr, const Image& img, double cx, double cy, double scale, double alpha = 1) {
  if (!img.s) return;
  cairo_save(cr);
  cairo_translate(cr, cx - img.w() * scale / 2, cy - img.h() * scale / 2);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, img.s, 0, 0);
  // The filter belongs to the current source pattern, so it has to be set after the source.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

// Uses the smaller ratio so the whole picture fits, and enlarges small ones too. A 400x400 picture
// in a 216x196 box gets 0.49 and is centred with space left at the sides.
void fitInto(cairo_t* cr, const Image& img, double x, double y, double w, double h) {
  if (!img.s) return;
  double k = std::min(w / img.w(), h / img.h());
  paintAt(cr, img, x + w / 2, y + h / 2, k);
}

bool savePng(cairo_surface_t* s, const fs::path& out, std::string& error) {
  std::error_code ec;
  // A failure to create the directory isn't reported here; it shows up as the write error below.
  if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
  if (cairo_surface_write_to_png(s, out.c_str()) != CAIRO_STATUS_SUCCESS) {
    error = "cannot write " + out.string();
    return false;
  }
  return true;
}

void label(cairo_t* cr, double x, double y, const std::string& text, double size) {
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}
}  // namespace

bool renderTopicSheet(const fs::path& root, int topic, const fs::path& out, std::string& error) {
  Catalog c;
  if (!loadCatalog(root, topic, c, error)) return false;
  std::vector<std::pair<int, json>> all;
  for (const auto& [type, list] : c.items)
    for (const auto& item : list) all.emplace_back(type, item);
  if (all.empty()) {
    error = "topic " + std::to_string(topic) + " has no items";
    return false;
  }
  const int cols = 8, cw = 240, ch = 330;
  // Rounds up to whole rows: 17 items give (17 + 7) / 8 = 3 rows, and a height of 3 * 330 + 60 =
  // 1050.
  int rows = int((all.size() + cols - 1) / cols);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cols * cw, rows * ch + 60);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.95, 0.94, 0.97);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.3, 0.2, 0.35);
  label(cr, 20, 40, "Topic " + std::to_string(topic) + ": " + std::to_string(all.size()) + " items", 28);
  for (size_t i = 0; i < all.size(); ++i) {
    const auto& [type, item] = all[i];
    // Item 10 falls in column 2, row 1, at x = 480 and y = 390; the 60 leaves room for the title.
    double x = double(i % cols) * cw, y = 60 + double(i / cols) * ch;
    cairo_rectangle(cr, x + 6, y + 6, cw - 12, ch - 12);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    std::string tt = item.value("thumb_top", "");
    Image front(resourceFile(root, item.value("image", "")));
    Image thumb(resourceFile(root, item.value("thumb_bottom", "")));
    // For these types thumb_top names a tool picture, so it goes in a small box beside the
    // thumbnail instead of behind the item.
    bool tool = type == 16 || type == 17 || type == 18 || type == 21 || type == 22;
    if (!tt.empty() && tt != kBlack && tt != kHead && !tool) {
      Image back(resourceFile(root, tt));
      if (back.s && front.s) {
        // The back picture takes the scale that fitInto will choose for the front, so the two keep
        // their relative size. It is painted first to lie underneath.
        double k = std::min((cw - 24.0) / front.w(), 196.0 / front.h());
        paintAt(cr, back, x + cw / 2.0, y + 12 + 98, k);
      }
    }
    fitInto(cr, front, x + 12, y + 12, cw - 24, 196);
    if (tool) {
      Image t(resourceFile(root, tt));
      fitInto(cr, t, x + cw - 50, y + 214, 40, 100);
    }
    cairo_rectangle(cr, x + 12, y + 214, 100, 100);
    cairo_set_source_rgb(cr, 0.93, 0.9, 0.95);
    cairo_fill(cr);
    fitInto(cr, thumb, x + 12, y + 214, 100, 100);
    cairo_set_source_rgb(cr, 0.25, 0.2, 0.3);
    label(cr, x + 118, y + 236, "#" + std::to_string(item.value("id", 0)), 17);
    auto ti = c.types.find(type);
    label(cr, x + 118, y + 258, ti != c.types.end() ? ti->second.name : std::to_string(type), 13);
    std::string mark = tt == kBlack ? "black" : tt == kHead ? "item_head" : tt.empty() ? "" : "back";
    if (!mark.empty()) label(cr, x + 118, y + 278, mark, 12);
    if (!front.s) {
      cairo_set_source_rgb(cr, 0.9, 0.1, 0.2);
      label(cr, x + 20, y + 110, "missing picture", 16);
    }
  }
  cairo_destroy(cr);
  bool ok = savePng(s, out, error);
  cairo_surface_destroy(s);
  return ok;
}

bool renderOutfit(const fs::path& root, const OutfitOptions& opt, const fs::path& out, std::string& error) {
  json tasks;
  if (!readJson(root / "tasks.json", tasks, error)) return false;
  int topic = opt.topic;
  std::string background;
  for (const auto& t : tasks.value("tasks", json::array())) {
    // A negative topic means the first task chooses it. The background then comes from the first
    // task of that topic that names one.
    if (topic < 0) topic = t.value("require_topic", 0);
    if (t.value("require_topic", -1) == topic && background.empty()) background = t.value("background", "");
  }
  Catalog c;
  if (!loadCatalog(root, topic, c, error)) return false;
  // One item per type; a dress and the separates exclude each other, a face mask excludes lips and blush.
  std::map<int, json> worn;
  uint32_t r = opt.seed;
  for (const auto& [type, list] : c.items) {
    if (list.empty() || type == 41) continue;
    size_t idx = 0;
    if (opt.seed) {
      // Seed 0 takes the first item of each type. Otherwise the state wraps at 32 bits and its
      // weak low byte is dropped: seed 1 gives 1015568748, shifted to 3967065, so a list of four
      // yields index 1. Skipped types don't advance the state, so adding a filled type changes
      // later picks.
      r = r * 1664525u + 1013904223u;
      idx = (r >> 8) % list.size();
    }
    worn[type] = list[idx];
  }
  if (opt.separates) worn.erase(1);
  else worn.erase(2), worn.erase(3);
  if (worn.count(24)) worn.erase(21), worn.erase(16);
  auto order = [&](int type) { auto it = c.types.find(type); return it == c.types.end() ? 0 : it->second.order; };

  struct Layer {
    int order;
    Image img;
    double x, y, scale;
    bool hair;
  };
  std::vector<Layer> layers;
  // A picture that can't be loaded is left out without an error, so the outfit still renders.
  auto add = [&](int ord, const fs::path& f, double x, double y, double scale, bool hair) {
    Image img(f);
    if (img.s) layers.push_back({ord, std::move(img), x, y, scale, hair});
  };
  for (const ModelPart& p : modelDefaults()) {
    if (p.type == 0) {
      add(0, root / p.path, p.pos_x, p.pos_y, 1, false);
      continue;
    }
    // Any worn piece of types 1 to 3 hides the default parts of all three, so default clothes
    // never mix with chosen ones.
    bool covered = worn.count(p.type) || (p.type <= 3 && (worn.count(1) || worn.count(2) || worn.count(3)));
    if (p.type == 1 && (worn.count(2) || worn.count(3))) covered = true;
    if (covered) continue;
    if ((p.type == 2 || p.type == 3) && !worn.count(2) && !worn.count(3)) continue;  // the default dress shows
    double k = quarter(c, p.type) ? 0.25 : 1;
    add(order(p.type), root / p.path, p.pos_x * k, p.pos_y * k, 1.0 / pictureScale(p.type), p.type == 19);
  }
  bool hatMasks = false;
  Image hatMask;
  double hatX = 0, hatY = 0;
  bool bootsOverLong = false;
  // When the shoes and a dress or bottom both carry the black marker, the shoes move just above
  // the dress. With the sample orders they go from 6 to 15, over the dress at 14 but under the
  // jacket at 18.
  if (worn.count(4) && worn[4].value("thumb_top", "") == kBlack)
    for (int k : {1, 3})
      if (worn.count(k) && worn[k].value("thumb_top", "") == kBlack) bootsOverLong = true;
  for (const auto& [type, item] : worn) {
    double k = quarter(c, type) ? 0.25 : 1;
    double x = item.value("pos_x", 0.0) * k, y = item.value("pos_y", 0.0) * k;
    double sc = 1.0 / pictureScale(type);
    int ord = order(type);
    if (type == 4 && bootsOverLong) ord = order(1) + 1;
    std::string tt = item.value("thumb_top", "");
    add(ord, resourceFile(root, item.value("image", "")), x, y, sc, type == 19);
    bool painted = type == 16 || type == 17 || type == 18 || type == 21 || type == 22;
    if (!tt.empty() && tt != kBlack && tt != kHead && !painted)
      add(-ord, resourceFile(root, tt), x, y, sc, type == 19);
    if (type == 32 && tt != kHead) {
      hatMasks = true;
      hatMask = Image(resourceFile(root, item.value("image", "")));
      hatX = x, hatY = y;
    }
  }
  // Stability matters for equal orders: default parts stay below worn items, and lower type
  // numbers below higher ones.
  std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) { return a.order < b.order; });

  const int W = kCanvasWidth, H = kCanvasHeight;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.92, 0.93, 0.97);
  cairo_paint(cr);
  if (opt.background && !background.empty()) {
    Image bg(resourceFile(root, background));
    if (bg.s) fitInto(cr, bg, 0, 0, W, H);
  }
  // The hat mask: every pixel of the hat picture above 0.002 alpha lets hair through.
  cairo_surface_t* mask = nullptr;
  if (hatMasks && hatMask.s) {
    mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* m = cairo_create(mask);
    paintAt(m, hatMask, hatX, hatY, 1);
    cairo_destroy(m);
    // Cairo must finish its drawing before the pixels are touched directly, and be told of the
    // change afterwards.
    cairo_surface_flush(mask);
    unsigned char* d = cairo_image_surface_get_data(mask);
    int stride = cairo_image_surface_get_stride(mask);
    for (int yy = 0; yy < H; ++yy) {
      uint32_t* row = reinterpret_cast<uint32_t*>(d + size_t(yy) * stride);
      // The top byte of an ARGB32 pixel is alpha. Turning every nonzero value into full opacity
      // keeps soft hat edges from making the hair half transparent.
      for (int xx = 0; xx < W; ++xx) row[xx] = (row[xx] >> 24) ? 0xFF000000u : 0u;
    }
    cairo_surface_mark_dirty(mask);
  }
  for (const Layer& l : layers) {
    if (l.hair && mask) {
      // The hair is drawn into a temporary group so that it can become the source painted through
      // the mask. Hair outside the hat picture's pixels disappears, for front and back layers
      // alike.
      cairo_push_group(cr);
      paintAt(cr, l.img, l.x, l.y, l.scale);
      cairo_pop_group_to_source(cr);
      cairo_mask_surface(cr, mask, 0, 0);
    } else {
      paintAt(cr, l.img, l.x, l.y, l.scale);
    }
  }
  if (mask) cairo_surface_destroy(mask);
  cairo_destroy(cr);
  bool ok = savePng(s, out, error);
  cairo_surface_destroy(s);
  return ok;
}

// ---------------------------------------------------------------- sample catalog
bool writeSample(const fs::path& root, int topic, std::string& error) {
  struct T { int id; const char* name; const char* cat; int parent; int order; };
  const T types[] = {
      {1, "DressSet", "dress_up", 0, 14}, {2, "Top", "dress_up", 0, 12},     {3, "Bottom", "dress_up", 0, 10},
      {4, "Shoes", "dress_up", 0, 6},     {6, "Accessory", "", 0, 0},       {5, "Earrings", "", 6, 37},
      {7, "Bag", "", 6, 20},              {15, "Necklace", "", 6, 16},      {23, "Flowers", "", 6, 42},
      {25, "Glass", "", 6, 41},           {32, "Hat", "", 6, 44},           {16, "Blush", "make_up", 0, 30},
      {17, "Eyebrows", "make_up", 0, 34}, {18, "Eyeshadow", "make_up", 0, 31}, {19, "Hair", "make_up", 0, 40},
      {20, "Lens", "make_up", 0, 32},     {21, "Lips", "make_up", 0, 35},   {22, "Mascara", "make_up", 0, 33},
      {24, "Facemask", "", 0, 36},        {26, "Socks", "dress_up", 0, 4},  {27, "Tattoo", "", 0, 2},
      {28, "Jacket", "dress_up", 0, 18},  {41, "Skin", "", 0, 1},
  };
  json tasks = {{"version", 1}, {"types", json::array()}, {"tasks", json::array()}, {"styles", json::array()}};
  for (const T& t : types)
    tasks["types"].push_back({{"id", t.id}, {"name", t.name}, {"category", t.cat}, {"parent_id", t.parent},
                              {"order_layer", t.order}, {"lv_unlock_id", 0}, {"order_num", t.id}});
  Palette pal{{236, 120, 160, 255}, {130, 170, 235, 255}, {255, 226, 120, 255}, {96, 62, 128, 255}};
  std::string bg = "uploads/task/bg_" + std::to_string(topic) + ".png.bytes";
  tasks["tasks"].push_back({{"id", topic * 100 + 1}, {"require_topic", topic}, {"category_id", 1},
                            {"background", bg}, {"cover", "uploads/task/cover_" + std::to_string(topic) + ".png.bytes"},
                            {"filter_types", {1, 4, 19}}, {"in_local", 1}});
  json data = {{"version", 1}, {"types", json::array()}};
  // Ids run on across all types: topic 3 starts at 3001 and has room for 1000 items before
  // reaching topic 4's range.
  int id = topic * 1000;
  auto content = [](const std::string& name) { return "uploads/item/" + name + ".png.bytes"; };
  for (const T& t : types) {
    // Type 6 serves only as the parent of other types here, so it gets no items.
    if (t.id == 6) continue;
    json list = json::array();
    for (int v = 0; v < variantCount(t.id); ++v) {
      ++id;
      ItemArtSpec request{t.id, v, pal, (v + t.id) % 10, uint32_t(id)};
      ItemArt a = drawItem(request);
      std::string base = std::to_string(id);
      // A failure here returns before either JSON file is written, though pictures already saved
      // remain.
      if (!writePicture(a.front, resourceFile(root, content(base))) ||
          !writePicture(a.thumb, resourceFile(root, content(base + "_thumb")))) {
        error = "cannot write pictures under " + root.string();
        return false;
      }
      std::string tt;
      switch (a.thumbTop) {
        case ThumbTop::BackPicture:
        case ThumbTop::ToolPicture:
          tt = content(base + "_back");
          // a.back must hold a picture in these two cases, since it is dereferenced; the marker
          // cases write no extra file.
          writePicture(*a.back, resourceFile(root, tt));
          break;
        case ThumbTop::BlackMarker: tt = kBlack; break;
        case ThumbTop::HeadMarker: tt = kHead; break;
        default: break;
      }
      list.push_back({{"id", id}, {"image", content(base)}, {"thumb_top", tt}, {"thumb_bottom", content(base + "_thumb")},
                      {"pos_x", a.pos_x}, {"pos_y", a.pos_y}, {"price", 0}, {"price_unit", 1}, {"in_local", 1},
                      {"level_unlock", 0}, {"models", {1}}, {"styles", json::array()}});
    }
    data["types"].push_back({{"type", t.id}, {"items", list}});
  }
  writePicture(drawBackground(pal, 1, topic, uint32_t(topic)), resourceFile(root, bg));
  writePicture(drawTaskCover(pal, 1, topic, uint32_t(topic)), resourceFile(root, "uploads/task/cover_" + std::to_string(topic) + ".png.bytes"));
  writeFixedArt(root);
  // This replaces the whole task list, so after sampling several topics into one root only the
  // last has a task, while each keeps its own topic file.
  std::ofstream(root / "tasks.json") << tasks.dump(1);
  std::ofstream(root / ("topic_" + std::to_string(topic) + ".json")) << data.dump(1);
  return true;
}

}  // namespace art::sheet
