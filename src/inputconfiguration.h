// InputConfiguration: reads the binding of every registered input action from
// the configuration file and hands each to the input manager.
//
// For an action registered as N the keys are, under section INPUT, section N:
//   method    = KEY | BUTTON | AXIS  (any case; a word, a string, any value)
//   keycode   = SDL 1.2 key symbol number              (KEY)
//   joystick  = joystick device index, 0 for the first (BUTTON, AXIS)
//   button    = button number                          (BUTTON)
//   axis, dir, threshold                               (AXIS)
// Keys the method does not use are not read. A missing number, or one given as
// a word or string, reads -1. An unknown method gives a KEY binding with key
// code 0. An action with no method makes load fail.
//
// Errors: load returns false after a syntax error (already printed by the
// reader) or when an action has no method; a read failure of the file and a
// number that is not a 32-bit integer are raised as std::runtime_error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One configured binding; every record starts all zero.
struct SInputAction {
  std::string name;
  int32_t method = 0;  // KEY, BUTTON or AXIS (inputactions.h)
  int32_t keycode = 0;
  int32_t joystick = 0;
  int32_t button = 0;
  int32_t axis = 0;
  int32_t dir = 0;
  int32_t threshold = 0;
  bool operator==(const SInputAction&) const = default;
};

class InputConfiguration {
 public:
  virtual ~InputConfiguration() = default;
  // Reads a record per registered action, then applies them. False when the
  // file has a syntax error or an action has no method (nothing is applied).
  virtual bool load(const std::string& fileName);
  // Passes every record, in order, to InputManager::bindAction.
  virtual void apply();

  std::vector<SInputAction> records;  // in the order read
};
