#include "inputactions.h"

#include "inputmanager.h"

namespace {

// A joystick index naming no device (or no joystick subsystem) gives no handle.
SDL_Joystick* openJoystick(int32_t index) {
  if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return nullptr;
  if (index < 0 || index >= SDL_NumJoysticks()) return nullptr;
  return SDL_JoystickOpen(index);
}

}  // namespace

void InputAction::setHeld(bool held) {
  if (held) {
    down = true;
    released = false;
  } else {
    released = down;  // true only in the first update after a hold
    down = false;
  }
}

KeyInputAction::KeyInputAction(int32_t keycode) : keycode(keycode) {}

void KeyInputAction::update() {
  bool held = false;
  if (InputManager::instance) {
    // A key code outside the table (-1 from a missing keycode) reads not held.
    const std::span<const Uint8> keys = InputManager::instance->getKeyState();
    held = keycode >= 0 && static_cast<size_t>(keycode) < keys.size() && keys[keycode] == 1;
  }
  setHeld(held);
}

ButtonInputAction::ButtonInputAction(int32_t joystick, int32_t button)
    : joystick(joystick), button(button), handle(openJoystick(joystick)) {}

void ButtonInputAction::update() {
  bool held = false;
  if (handle && button >= 0 && button < SDL_JoystickNumButtons(handle))
    held = SDL_JoystickGetButton(handle, button) != 0;
  setHeld(held);
}

AxisInputAction::AxisInputAction(int32_t joystick, int32_t axis, int32_t dir, int32_t threshold)
    : joystick(joystick), axis(axis), dir(dir), threshold(threshold), handle(openJoystick(joystick)) {}

void AxisInputAction::update() {
  int32_t position = 0;  // no device, or no such axis: at rest
  if (handle && axis >= 0 && axis < SDL_JoystickNumAxes(handle)) position = SDL_JoystickGetAxis(handle, axis);
  setHeld(heldAt(position, dir, threshold));
}

// The axis rule: with t = threshold (taken as 0 when negative, as a missing
// threshold reads -1), the action is held when
//   dir > 0 and position > t   (pushed past t toward the positive end), or
//   dir < 0 and position < -t  (pushed past t toward the negative end);
// dir == 0 is never held. So an axis at rest (position 0, also what a missing
// device reads) is never held.
bool AxisInputAction::heldAt(int32_t position, int32_t dir, int32_t threshold) {
  const int64_t t = threshold < 0 ? 0 : threshold;
  return (dir > 0 && position > t) || (dir < 0 && position < -t);
}
