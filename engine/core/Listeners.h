#pragma once
// The one observer list of the engine and the game: whoever wants to hear of something joins with
// add() and gets an id back, and leaves with remove(id).
//
//   eng::Listeners<void(const std::string& from, const std::string& to)> sceneChanged;
//   int id = sceneChanged.add([](auto& from, auto& to) { ... });
//   sceneChanged.notify("Loading", "MainMenu");
//   sceneChanged.remove(id);
//
// For an observer interface with several hooks, Listeners<Interface> holds pointers and notify
// names the hook: `observers.notify(&ProfileObserver::onWinCountChanged, 12)`.
//
// Main thread only. While a notify runs, a listener may add or remove listeners, itself included:
// one removed is not called again from then on (its owner may be gone), one added is first called
// by the next notify. Listeners are called in the order they joined.
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace eng {

namespace detail {

template <class Value>
class ListenerList {
public:
  // Ids start at 1, so 0 can mean "not listening".
  int add(Value value) {
    int id = nextId_++;
    entries_.push_back({id, std::move(value)});
    return id;
  }
  // An unknown id (0 included) changes nothing.
  void remove(int id) {
    for (auto& e : entries_)
      if (e.id == id && e.id != 0) {
        e.id = 0;
        e.value = Value{};
        swept_ = true;
      }
    if (depth_ == 0) sweep();
  }
  bool empty() const {
    for (auto& e : entries_)
      if (e.id != 0) return false;
    return true;
  }
  size_t size() const {
    size_t n = 0;
    for (auto& e : entries_) n += e.id != 0;
    return n;
  }
  void clear() {
    for (auto& e : entries_) e = Entry{};
    swept_ = true;
    if (depth_ == 0) sweep();
  }

protected:
  // Calls `call(value)` for every listener present when it starts and still present when its turn
  // comes. The value is copied before the call: a listener added meanwhile may move the list.
  template <class Call>
  void each(Call&& call) {
    ++depth_;
    struct Leave {
      ListenerList* self;
      ~Leave() {
        if (--self->depth_ == 0) self->sweep();
      }
    } leave{this};
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
      if (entries_[i].id == 0) continue;
      Value value = entries_[i].value;
      call(value);
    }
  }

  struct Entry {
    int id = 0;
    Value value{};
  };
  std::vector<Entry> entries_;

private:
  void sweep() {
    if (!swept_) return;
    std::erase_if(entries_, [](const Entry& e) { return e.id == 0; });
    swept_ = false;
  }
  int nextId_ = 1;
  int depth_ = 0;
  bool swept_ = false;
};

}  // namespace detail

// An observer interface: Listeners<ProfileObserver>. Pointers are not owned.
template <class Interface>
class Listeners : public detail::ListenerList<Interface*> {
  using Base = detail::ListenerList<Interface*>;

public:
  // One pointer joins once; adding it again hands back its id.
  int add(Interface* observer) {
    if (!observer) return 0;
    for (auto& e : this->entries_)
      if (e.id != 0 && e.value == observer) return e.id;
    return Base::add(observer);
  }
  void remove(Interface* observer) {
    for (auto& e : this->entries_)
      if (e.id != 0 && e.value == observer) Base::remove(e.id);
  }
  using Base::remove;

  template <class... Params, class... Args>
  void notify(void (Interface::*hook)(Params...), Args&&... args) {
    this->each([&](Interface* o) { (o->*hook)(args...); });
  }
};

// Callbacks of one signature: Listeners<void(int)>.
template <class... Args>
class Listeners<void(Args...)> : public detail::ListenerList<std::function<void(Args...)>> {
public:
  void notify(Args... args) {
    this->each([&](const std::function<void(Args...)>& fn) {
      if (fn) fn(args...);
    });
  }
};

}  // namespace eng
