#include "gameobject.h"

#include "geometry.h"
#include "map.h"
#include "texturemanager.h"
#include "view.h"

GameObject::GameObject(float x, float y, std::string_view imageName) : x(x), y(y) {
  if (imageName.empty()) {
    setDefaultBox();
  } else {
    texture = TextureManager::instance->getTexture(imageName);
    setBoxFromTexture();
  }
  if (Map::instance != nullptr) Map::instance->addObject(*this);
}

GameObject::GameObject(float x, float y, const Start& start)
    : x(x), y(y), texture(start.image), type(start.type), drawPriority(start.drawPriority) {
  setFlags(start.flags);  // not filed yet: nobody to tell
  setBoxFromTexture();
  if (Map::instance != nullptr) Map::instance->addObject(*this);
}

GameObject::~GameObject() {
  // The view must never follow an object that is gone.
  if (View::instance->target == this) View::instance->target = nullptr;
  // Still filed: a constructor threw before the map adopted it, or its owner
  // let it go without removing it. No tile may keep pointing at it.
  if (filedIn_ != nullptr) filedIn_->unfileObject(*this);
}

void GameObject::setFlags(int32_t bits) {
  const int32_t old = flags.bits_;
  if (old == bits) return;
  flags.bits_ = bits;
  if (filedIn_ != nullptr) filedIn_->flagsChanged(*this, old);
}

void GameObject::setBoxFromTexture() {
  if (texture == nullptr) {
    setDefaultBox();
    return;
  }
  setBox({0.0f, 0.0f, static_cast<float>(texture->w), static_cast<float>(texture->h)});
}

void GameObject::setDefaultBox() { setBox({0.0f, 0.0f, kTilePixels, kTilePixels}); }

void GameObject::setBox(const Box& b) {
  box = b;
  if (filedIn_ != nullptr) filedIn_->reachChanged(*this);
}

void GameObject::collide(GameObject&) {}

void GameObject::kill() {
  if (has(UPDATED)) {
    flags |= KILLED;  // the registry removes it at the end of its pass
  } else if (Map::instance != nullptr) {
    Map::instance->removeObject(*this);
  }
}

int GameObject::imageWidth() const { return texture != nullptr ? texture->w : kTileSize; }

int GameObject::imageHeight() const { return texture != nullptr ? texture->h : kTileSize; }
