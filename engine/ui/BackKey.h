#pragma once
// Esc and the phone's back key. The topmost open pop-up takes the key: it presses the pop-up's
// close button, or does nothing when the pop-up cannot be closed now (a forced update, an ad still
// playing, the transition cover) so the screen below never acts behind it. With no pop-up open,
// the screen does what its back or exit button does, when that button is showing and tappable.
//
// "Open" is what a player sees: active in the hierarchy, not faded to nothing by a canvas group,
// not scaled to nothing. "Topmost" is drawn last: the higher canvas, then the later node of the tree.
//
// A pop-up or screen joins from its scene file with the BackKey component:
//   { "type": "BackKey", "role": "popup", "button": "Window/CloseButton" }   on the pop-up's root
//   { "type": "BackKey", "role": "screen" }                                   on the back button
// or from code with backKeys().add(node, role, action) (an overlay built at run time).
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Fields.h"

namespace eng {

enum class BackRole { Popup, Screen };

class BackKeys {
public:
  // `action` runs when the key lands on `owner`; empty: the key stops there and nothing happens.
  // The entry leaves with remove(id) or when its owner is destroyed.
  int add(Node& owner, BackRole role, std::function<void()> action);
  void remove(int id);
  // The key was pressed: runs the action of the entry it lands on. False when none took it.
  bool press();
  // The node the key would land on now (nullptr: none).
  Node* target() const;
  size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }

private:
  struct Entry {
    int id;
    Node* owner;
    BackRole role;
    std::function<void()> action;
    int destroyListener;
  };
  const Entry* pick() const;
  std::vector<Entry> entries_;
  int nextId_ = 1;
};

// The one back-key table of the program; installUi connects it to the input's back event.
BackKeys& backKeys();

// Visible to a player: active in the hierarchy, not faded out by a canvas group, not scaled to 0.
bool shownToPlayer(const Node& n);
// Is a drawn on top of b (canvas sorting, then tree order)?
bool drawnAbove(const Node& a, const Node& b);

class BackKey : public Cloneable<BackKey> {
public:
  // A button path that names nothing is a scene fault: it is reported here, not on the first Esc.
  void onAwake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override { onDisable(); }
  // "role": "popup" (default) | "screen"; "button": the button it presses, by path from this node
  // ("" = this node's own button; a pop-up without a button keeps the key and does nothing).
  void fields(FieldList& f) override;
  // Fields read while already enabled (code that loads them after adding): join again as told.
  void fieldsLoaded() override;
  BackRole role() const { return role_; }

private:
  void pressButton();
  BackRole role_ = BackRole::Popup;
  std::string button_;
  int id_ = 0;
};

}  // namespace eng
