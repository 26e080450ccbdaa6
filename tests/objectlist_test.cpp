#include "objectlist.h"

#include <gtest/gtest.h>

#include <vector>

class GameObject;

namespace {

// The list only compares and hands back object pointers; it never looks at
// the objects, so distinct addresses stand in for them.
GameObject* obj(int i) {
  static char storage[16];
  return reinterpret_cast<GameObject*>(&storage[i]);
}

std::vector<GameObject*> contents(const ObjectList& list) {
  std::vector<GameObject*> out;
  list.forEach([&](GameObject* o) {
    out.push_back(o);
    return 0;
  });
  return out;
}

TEST(ObjectListTest, AddAppendsAndRemoveUnlinksTheFirstMatch) {
  ObjectList list;
  EXPECT_EQ(list.forEach([](GameObject*) { return 7; }), 0);  // empty: nothing called
  EXPECT_EQ(list.count, 0);

  for (int i = 0; i < 4; ++i) list.add(obj(i));
  EXPECT_EQ(contents(list), (std::vector<GameObject*>{obj(0), obj(1), obj(2), obj(3)}));
  EXPECT_EQ(list.count, 4);

  list.remove(obj(9));  // not held: unchanged
  EXPECT_EQ(list.count, 4);
  EXPECT_EQ(contents(list).size(), 4u);

  list.remove(obj(0));  // the head: the second becomes the head
  EXPECT_EQ(list.head->object, obj(1));
  list.remove(obj(3));  // the tail
  list.add(obj(5));     // appends after the new tail
  EXPECT_EQ(contents(list), (std::vector<GameObject*>{obj(1), obj(2), obj(5)}));
  EXPECT_EQ(list.count, 3);
}

TEST(ObjectListTest, ForEachStopsAtTheFirstNonZeroResult) {
  ObjectList list;
  for (int i = 0; i < 5; ++i) list.add(obj(i));
  std::vector<GameObject*> seen;
  const int r = list.forEach([&](GameObject* o) {
    seen.push_back(o);
    return o == obj(2) ? 42 : 0;
  });
  EXPECT_EQ(r, 42);
  EXPECT_EQ(seen, (std::vector<GameObject*>{obj(0), obj(1), obj(2)}));
}

TEST(ObjectListTest, ElementsMoveBetweenListsWithoutCopies) {
  ObjectList from, to;
  from.add(obj(0));
  from.add(obj(1));
  to.add(obj(2));
  const ObjectList::Element* element = from.head.get();
  auto taken = from.take(obj(0));
  ASSERT_EQ(taken.get(), element);
  EXPECT_EQ(taken->next, nullptr);
  to.append(std::move(taken));
  EXPECT_EQ(contents(from), (std::vector<GameObject*>{obj(1)}));
  EXPECT_EQ(contents(to), (std::vector<GameObject*>{obj(2), obj(0)}));
  EXPECT_EQ(from.count, 1);
  EXPECT_EQ(to.count, 2);
  EXPECT_EQ(from.take(obj(7)), nullptr);
  EXPECT_EQ(from.count, 1);
}

TEST(ObjectListTest, LongListIsReleasedWithoutDeepRecursion) {
  // This many elements would overflow the stack if released recursively.
  ObjectList list;
  std::unique_ptr<ObjectList::Element>* tail = &list.head;
  for (int i = 0; i < 300000; ++i) {
    *tail = std::make_unique<ObjectList::Element>();
    tail = &(*tail)->next;
  }
}

}  // namespace
