/*
 * Edits one line of text for whichever field the shared focused_ pointer names, so at most one
 * field is being edited at a time. While focused, onUpdate pulls typed text, backspaces and the
 * IME composition from the input each frame; insert and backspace change text_, refresh the child
 * nodes through show and report onValueChanged. The composition is displayed after text_ but is
 * not part of it.
 */
#include "engine/ui/TextField.h"

#include <SDL2/SDL_keyboard.h>

#include <nlohmann/json.hpp>

#include "engine/input/Input.h"
#include "engine/text/Utf8.h"

namespace eng {

TextField* TextField::focused_ = nullptr;

namespace {
// One line only: control characters and line breaks never enter the field.
std::string cleanLine(std::string_view in) {
  std::u32string cps = utf8ToCodepoints(in);
  std::u32string out;
  for (char32_t c : cps)
    if (c >= 0x20 && c != 0x7F && c != 0x2028 && c != 0x2029) out.push_back(c);
  return codepointsToUtf8(out);
}
}  // namespace

void TextField::setText(std::string t) {
  text_ = cleanLine(t);
  if (maxLength > 0) text_ = utf8Truncate(text_, size_t(maxLength));
  show();
}

void TextField::focus() {
  if (!interactable || focused()) return;
  // The old field has to end first: its endEdit stops SDL text input, which would otherwise undo
  // the start below.
  if (focused_) focused_->endEdit();
  focused_ = this;
  composition_.clear();
  caretTime_ = 0;
  if (auto* rt = RectTransform::of(node())) {
    Vec2 c[4];
    rt->worldCorners(c);
    Vec2 a = Input::worldToDesign(c[1]), b = Input::worldToDesign(c[3]);
    SDL_Rect r{int(a.x), int(a.y), int(b.x - a.x), int(b.y - a.y)};
    SDL_SetTextInputRect(&r);
  }
  SDL_StartTextInput();
  show();
}

void TextField::endEdit() {
  if (!focused()) return;
  // Focus is released before the callback runs, so onEndEdit can focus a field itself and a
  // repeated endEdit returns at the check above.
  focused_ = nullptr;
  composition_.clear();
  SDL_StopTextInput();
  show();
  if (onEndEdit) onEndEdit(text_);
}

void TextField::insert(std::string_view utf8) {
  std::string add = cleanLine(utf8);
  if (add.empty()) return;
  std::string next = text_ + add;
  if (maxLength > 0) next = utf8Truncate(next, size_t(maxLength));
  // A full field truncates back to the same text, so nothing is refreshed or reported.
  if (next == text_) return;
  text_ = std::move(next);
  show();
  if (onValueChanged) onValueChanged(text_);
}

void TextField::backspace() {
  if (text_.empty()) return;
  utf8PopBack(text_);
  show();
  if (onValueChanged) onValueChanged(text_);
}

void TextField::onPointerClick(PointerData&) { focus(); }

void TextField::onUpdate(float dt) {
  if (!focused()) return;
  auto& in = input();
  if (!in.typedText().empty()) insert(in.typedText());
  for (int i = 0; i < in.backspaces(); ++i) backspace();
  if (in.composition() != composition_) {
    composition_ = in.composition();
    show();
  }
  caretTime_ += dt;
  if (in.enterPressed()) {
    endEdit();
    return;
  }
  // A press outside the field ends the edit (the tap that focused it landed inside).
  if (in.pressedThisFrame()) {
    Node* hit = eventSystem().lastPressTarget();
    bool inside = false;
    for (Node* n = hit; n && !inside; n = n->parent()) inside = n == &node();
    if (!inside) endEdit();
  }
}

void TextField::show() {
  if (Node* t = node().find("Text"))
    if (auto* l = t->getComponent<Label>()) l->setText(text_ + composition_);
  if (Node* p = node().find("Placeholder")) p->setActive(text_.empty() && composition_.empty());
}

void TextField::onDisable() { endEdit(); }

// Unlike endEdit, this neither refreshes the labels nor calls onEndEdit.
void TextField::onDestroy() {
  if (focused_ == this) {
    focused_ = nullptr;
    SDL_StopTextInput();
  }
}

void TextField::fields(FieldList& f) {
  f("maxLength", maxLength);
  f("interactable", interactable);
  // The list is given text_ itself rather than setText, so the same cleaning and clipping are
  // applied here.
  f("text", text_).then([this] {
    text_ = cleanLine(text_);
    if (maxLength > 0) text_ = utf8Truncate(text_, size_t(maxLength));
  });
}

}  // namespace eng
