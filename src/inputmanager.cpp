/*
 * Keeps one slot per action id and fills it with the object that reads the bound key, button or
 * axis. Names must be registered before bindings are loaded, since a binding for an unregistered
 * name is dropped. Each update then takes a fresh key table, lets the bound actions read their
 * inputs and drains the event queue; the queries return what that update left behind.
 */
#include "inputmanager.h"

#include "inputconfiguration.h"
#include "platform.h"

#include <cstdio>
#include <stdexcept>

InputManager* InputManager::instance = nullptr;

InputManager::InputManager(std::string name) : fileName(std::move(name)), keySource_(platform::keyState) {
  instance = this;
  // Held state comes from the key-state table; repeats would only add events.
  SDL_EnableKeyRepeat(0, 0);
  // Failure is not fatal: joystick actions then get no handle and read as not held.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) std::printf("Unable to init SDL joystick: \n");
}

InputManager::~InputManager() {
  // A manager constructed later may have taken over the pointer, which must then stay.
  if (instance == this) instance = nullptr;
}

std::vector<std::string> InputManager::getActionNames() const {
  std::vector<std::string> names;
  names.reserve(ids.size());
  for (const auto& [name, id] : ids) names.push_back(name);
  return names;
}

void InputManager::registerAction(int32_t id, const std::string& name) {
  ids[name] = id;
  // Grows by the number of names, not by id: a first action with id 5 gets one slot here, and
  // bindAction extends the table to six.
  if (ids.size() > actions.size()) actions.resize(ids.size());
}

void InputManager::loadBindings() {
  InputConfiguration configuration;
  if (!configuration.load(fileName))
    throw std::runtime_error("Error while laoding \"" + fileName + "\"");
}

void InputManager::update() {
  // Must precede the loop, because key actions read this table back through instance.
  keys = keySource_ ? keySource_() : std::span<const Uint8>{};
  for (const auto& action : actions)
    if (action) action->update();
  if (actionTap_) actionTap_(actions);
  // Only the close request matters; the rest of the queue is dropped, and what
  // lies behind a close request stays for whoever looks next.
  SDL_Event event;
  while (SDL_PollEvent(&event))
    if (event.type == SDL_QUIT) throw std::runtime_error("quitting");
}

bool InputManager::isDown(int32_t id) const {
  if (id < 0 || static_cast<size_t>(id) >= actions.size() || !actions[id]) return false;
  return actions[id]->isDown();
}

bool InputManager::isReleased(int32_t id) const {
  if (id < 0 || static_cast<size_t>(id) >= actions.size() || !actions[id]) return false;
  return actions[id]->isReleased();
}

bool InputManager::isKeyDown(int32_t key) const {
  // Reads the raw table, so states an action tap overwrites do not show here.
  return key >= 0 && static_cast<size_t>(key) < keys.size() && keys[key] == 1;
}

void InputManager::bindAction(const std::string& name, int32_t method, int32_t keycode,
                              int32_t joystick, int32_t button, int32_t axis, int32_t dir,
                              int32_t threshold) {
  const auto found = ids.find(name);
  if (found == ids.end() || found->second < 0) return;
  const size_t id = static_cast<size_t>(found->second);
  std::unique_ptr<InputAction> action;
  switch (method) {
    case KEY:
      action = std::make_unique<KeyInputAction>(keycode);
      break;
    case BUTTON:
      action = std::make_unique<ButtonInputAction>(joystick, button);
      break;
    case AXIS:
      action = std::make_unique<AxisInputAction>(joystick, axis, dir, threshold);
      break;
    default:
      // An unknown method leaves any earlier binding in place.
      return;
  }
  // Ids are meant to run from 0 without gaps; one beyond still gets its slot.
  if (id >= actions.size()) actions.resize(id + 1);
  // Rebinding destroys the old action, and its held state goes with it.
  actions[id] = std::move(action);
}

std::span<const Uint8> InputManager::getKeyState() const { return keys; }

void InputManager::setKeySource(KeySource source) { keySource_ = std::move(source); }

void InputManager::setActionTap(ActionTap tap) { actionTap_ = std::move(tap); }
