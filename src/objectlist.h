// ObjectList: the doubly linked list of game objects that each map tile holds,
// in insertion order. The list owns its elements, not the objects (the map
// owns those). An object is at most once in a list.
//
// Appending (a tail pointer) and unlinking a known element are constant-time;
// only the by-object lookups (remove, take) walk. Elements can be handed from
// one list to another (unlink or take, then append), so an object that
// changes tile costs no allocation; the map also keeps the elements of
// removed objects for reuse.
#pragma once

#include "slotpool.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class GameObject;

struct ObjectList {
  struct Element {
    // From a pool of its own (slotpool.h): a crowd's elements lie side by
    // side, so walking the tiles' lists touches little memory.
    // new inline (below): a burst makes 100 elements an enemy.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size) noexcept;
    static auto& pool();  // the one pool of list elements

    std::unique_ptr<Element> next;  // null at the tail
    Element* prev = nullptr;        // null at the head
    GameObject* object = nullptr;   // not owned
  };

  ObjectList() = default;
  ~ObjectList();  // unlinks iteratively, so long lists never recurse deeply
  ObjectList(ObjectList&& other) noexcept;
  ObjectList& operator=(ObjectList&& other) noexcept;

  void add(GameObject* object);     // append at the tail
  void remove(GameObject* object);  // unlink the first element holding it, if any

  // Appends an element (its links are reset) at the tail. Inline: every
  // spark of a burst is appended.
  void append(std::unique_ptr<Element> element) {
    element->next.reset();
    Element* e = element.release();
    e->prev = tail;
    (tail != nullptr ? tail->next : head).reset(e);
    tail = e;
    ++count;
  }
  // Unlinks the first element holding object and returns it; null if none.
  std::unique_ptr<Element> take(GameObject* object);
  // Unlinks an element of this list and returns it.
  std::unique_ptr<Element> unlink(Element* element);

  // Calls visit(object) from head to tail; stops and returns the first
  // non-zero result, or returns 0 after the last element. The next element is
  // taken after the visitor returns.
  template <class Visitor>
  int forEach(Visitor&& visit) const {
    for (const Element* e = head.get(); e != nullptr; e = e->next.get()) {
      if (int r = visit(e->object); r != 0) return r;
    }
    return 0;
  }

  // Calls visit(element) from head to tail, like forEach.
  template <class Visitor>
  void forEachElement(Visitor&& visit) const {
    for (const Element* e = head.get(); e != nullptr; e = e->next.get()) visit(*e);
  }

  std::unique_ptr<Element> head;
  Element* tail = nullptr;
  int32_t count = 0;
};

inline auto& ObjectList::Element::pool() {
  return lastingPool<Element, SlotPool<sizeof(Element), alignof(Element)>>();
}

inline void* ObjectList::Element::operator new(size_t size) { return poolNew<Element>(pool(), size); }
