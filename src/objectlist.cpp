/*
 * Ownership runs forward from head through the next pointers, while prev and tail are plain
 * pointers that every change has to keep in step. Removal goes through take, which walks to the
 * element and lets unlink detach it; add builds an element and leaves the linking to append.
 */
#include "objectlist.h"

#include "slotpool.h"

#include <utility>

void ObjectList::Element::operator delete(void* p, size_t size) noexcept { poolDelete<Element>(pool(), p, size); }

ObjectList::~ObjectList() {
  // Unlink one element at a time; the default chain of unique_ptr
  // destructors would recurse once per element.
  std::unique_ptr<Element> e = std::move(head);
  while (e) e = std::move(e->next);
}

ObjectList::ObjectList(ObjectList&& other) noexcept
    : head(std::move(other.head)), tail(other.tail), count(other.count) {
  other.tail = nullptr;
  other.count = 0;
}

ObjectList& ObjectList::operator=(ObjectList&& other) noexcept {
  if (this != &other) {
    ObjectList old(std::move(*this));  // released iteratively
    head = std::move(other.head);
    tail = other.tail;
    count = other.count;
    other.tail = nullptr;
    other.count = 0;
  }
  return *this;
}

void ObjectList::add(GameObject* object) {
  auto e = std::make_unique<Element>();
  e->object = object;
  append(std::move(e));
}

std::unique_ptr<ObjectList::Element> ObjectList::unlink(Element* element) {
  // link is the pointer that owns element, head or the previous element's next, so both cases
  // share the code below. The element must be in this list, whose tail and count change with it.
  std::unique_ptr<Element>& link = element->prev != nullptr ? element->prev->next : head;
  std::unique_ptr<Element> found = std::move(link);
  link = std::move(found->next);
  if (link) {
    link->prev = found->prev;
  } else {
    tail = found->prev;
  }
  found->prev = nullptr;
  --count;
  return found;
}

std::unique_ptr<ObjectList::Element> ObjectList::take(GameObject* object) {
  for (Element* e = head.get(); e != nullptr; e = e->next.get()) {
    if (e->object == object) return unlink(e);
  }
  return nullptr;
}

void ObjectList::remove(GameObject* object) { take(object); }
