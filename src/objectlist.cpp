#include "objectlist.h"

#include <utility>

ObjectList::~ObjectList() {
  // Unlink one element at a time; the default chain of unique_ptr
  // destructors would recurse once per element.
  std::unique_ptr<Element> e = std::move(head);
  while (e) e = std::move(e->next);
}

void ObjectList::add(GameObject* object) {
  auto e = std::make_unique<Element>();
  e->object = object;
  append(std::move(e));
}

void ObjectList::append(std::unique_ptr<Element> element) {
  element->next.reset();
  std::unique_ptr<Element>* link = &head;
  while (*link) link = &(*link)->next;
  *link = std::move(element);
  ++count;
}

std::unique_ptr<ObjectList::Element> ObjectList::take(GameObject* object) {
  for (std::unique_ptr<Element>* link = &head; *link; link = &(*link)->next) {
    if ((*link)->object == object) {
      std::unique_ptr<Element> found = std::move(*link);
      *link = std::move(found->next);
      --count;
      return found;
    }
  }
  return nullptr;
}

void ObjectList::remove(GameObject* object) { take(object); }
