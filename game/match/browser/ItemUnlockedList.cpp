/*
 * Fills a grid with one cell per unlocked item and fades each picture in when its loader answers.
 * A fill request raises a serial number and starts a coroutine, which waits, clears the earlier
 * cells and copies the template once per item. The coroutine and the picture callbacks both
 * compare their serial with the current one, so two requests in quick succession leave a single
 * set of cells.
 */
#include "game/match/browser/ItemUnlockedList.h"

#include "engine/motion/Tween.h"
#include "engine/render/Texture.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Widgets.h"
#include "game/data/loading/LoadData.h"

namespace stylora {

void ItemUnlockedList::fields(eng::FieldList& f) {
  f("content", contentPath_), f("template", templatePath_), f("fadeSeconds", fadeSeconds);
}

void ItemUnlockedList::onAwake() {
  if (eng::Node* t = node().find(templatePath_)) t->setActive(false);
  if (!loadThumb)
    loadThumb = [](const std::string& path, int inLocal, std::function<void(std::shared_ptr<eng::Sprite>)> done) {
      if (LoadData* ld = LoadData::instance())
        ld->LoadSprite(path, inLocal, std::move(done), 100.f);
      else
        done(nullptr);
    };
}

int ItemUnlockedList::cellCount() const {
  eng::Node* content = node().find(contentPath_);
  eng::Node* templ = node().find(templatePath_);
  int n = 0;
  // Old cells are switched off before they are destroyed, so counting active children leaves them
  // out at once.
  if (content)
    for (auto& c : content->children()) n += c.get() != templ && c->activeSelf();
  return n;
}

void ItemUnlockedList::RetrieveDataAndUpdate(std::vector<Item> itemUnlock) {
  eng::startRoutine(Fill(++serial_, std::move(itemUnlock)), &node());
}

eng::Routine ItemUnlockedList::Fill(uint64_t serial, std::vector<Item> items) {
  co_await eng::waitSeconds(0.5);
  if (serial != serial_) co_return;
  eng::Node* content = node().find(contentPath_);
  eng::Node* templ = node().find(templatePath_);
  if (!content || !templ) co_return;
  // The template sits under the same content node by default, so it must be passed over here or
  // nothing would be left to copy.
  for (auto& c : content->children())
    if (c.get() != templ) c->setActive(false), c->destroy();
  std::weak_ptr<bool> alive = alive_;
  for (const Item& item : items) {
    eng::Node& cell = eng::instantiate(*templ, *content);
    cell.setName("Item_" + std::to_string(item.id));
    cell.setActive(true);
    eng::Node* picture = cell.child(1);
    eng::Node* loading = cell.child(2);
    auto* img = picture ? picture->getComponent<eng::UiImage>() : nullptr;
    if (loading) loading->setActive(true);
    if (img) img->setColor({1, 1, 1, 0});
    eng::Node* cellNode = &cell;
    const float fade = fadeSeconds;
    loadThumb(item.thumb_bottom, item.in_local,
              [this, alive, serial, cellNode, img, loading, fade](std::shared_ptr<eng::Sprite> s) {
                // A later fill has replaced these cells (they are being destroyed).
                if (alive.expired() || serial != serial_) return;
                // The mark goes before the image test, so a cell without a picture, or one whose
                // load gave null, does not stay on loading.
                if (loading) loading->setActive(false);
                if (!img) return;
                img->setSprite(std::move(s));
                img->node().setActive(true);
                eng::tweenFloat([img] { return img->color().a; }, [img](float a) { img->setColor({1, 1, 1, a}); }, 1.f, fade)
                    .target(cellNode);
              });
  }
}

}  // namespace stylora
