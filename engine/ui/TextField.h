#pragma once
// A one-line text input. A tap focuses it: SDL text input starts (the on-screen keyboard on phones,
// the IME on desktop, so Chinese and Vietnamese compose as usual) and typed text lands here up to
// maxLength characters (code points, not bytes). Enter, a tap elsewhere or focus() on another
// field ends the edit and calls onEndEdit with the text.
//
// Its node shows the text through a child label "Text" and, while empty, a child "Placeholder".
#include <functional>
#include <string>

#include "engine/ui/EventSystem.h"
#include "engine/ui/Widgets.h"

namespace eng {

class TextField : public Cloneable<TextField>, public PointerClickHandler {
public:
  int maxLength = 0;  // 0: no limit
  bool interactable = true;

  const std::string& text() const { return text_; }
  void setText(std::string t);  // clipped to maxLength; no callback
  const std::string& composition() const { return composition_; }

  bool focused() const { return focused_ == this; }
  void focus();
  // Ends the edit; onEndEdit runs unless cancelled.
  void endEdit();
  static TextField* focusedField() { return focused_; }
  // Text arriving from the keyboard or the IME (also used by tests).
  void insert(std::string_view utf8);
  void backspace();

  std::function<void(const std::string&)> onEndEdit;
  std::function<void(const std::string&)> onValueChanged;

  void onPointerClick(PointerData& e) override;
  void onUpdate(float dt) override;
  void onDisable() override;
  void onDestroy() override;
  // "maxLength", "text" (one line, clipped to maxLength), "interactable".
  void fields(FieldList& f) override;

private:
  void show();
  std::string text_, composition_;
  float caretTime_ = 0;
  static TextField* focused_;
};

}  // namespace eng
