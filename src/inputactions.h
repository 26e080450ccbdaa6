// Input actions: one binding of a game command to one physical input (a key,
// a joystick button or a joystick axis). Each frame the input manager calls
// update, which reads the input and passes the reading to setHeld; `down` is
// the last reading and `released` is true for exactly the one update in which
// a held input stopped being held.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>

// Binding methods, one per action class.
enum InputMethod : int32_t { KEY = 0, BUTTON = 1, AXIS = 2 };

class InputAction {
 public:
  virtual ~InputAction() = default;
  virtual void update() {}
  virtual bool isDown() const { return down; }
  virtual bool isReleased() const { return released; }
  virtual void setHeld(bool held);

  bool down = false;
  bool released = false;
};

// Held when the key's entry in the key-state table (InputManager::getKeyState)
// is 1. A key code outside the table, such as the -1 of a missing keycode,
// reads as not held.
class KeyInputAction : public InputAction {
 public:
  explicit KeyInputAction(int32_t keycode);
  void update() override;
  int32_t keycode;
};

// Held when the button reads non-zero. No device (or no such button): never
// held.
class ButtonInputAction : public InputAction {
 public:
  ButtonInputAction(int32_t joystick, int32_t button);
  void update() override;
  int32_t joystick;
  int32_t button;
  SDL_Joystick* handle = nullptr;  // opened once, never closed
};

// Held when the axis lies beyond threshold in direction dir (rule in
// inputactions.cpp). No device: position 0.
class AxisInputAction : public InputAction {
 public:
  AxisInputAction(int32_t joystick, int32_t axis, int32_t dir, int32_t threshold);
  void update() override;
  // The axis rule: is an axis at this position held for this dir and threshold?
  static bool heldAt(int32_t position, int32_t dir, int32_t threshold);
  int32_t joystick;
  int32_t axis;
  int32_t dir;
  int32_t threshold;
  SDL_Joystick* handle = nullptr;
};
