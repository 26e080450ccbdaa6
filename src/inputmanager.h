// InputManager: the game's one source of input. Actions are registered by name
// and id, bound from the configuration file, refreshed once per frame from the
// key-state table and the joysticks; the event queue is drained each frame and
// a window-close request throws std::runtime_error("quitting").
#pragma once

#include "inputactions.h"

#include <SDL/SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class InputManager {
 public:
  static InputManager* instance;

  // Where the key-state table comes from; SDL_GetKeyState by default. Tests
  // hand in a table of their own to script the keyboard.
  using KeySource = std::function<std::span<const Uint8>()>;

  explicit InputManager(std::string fileName);
  virtual ~InputManager();
  InputManager(const InputManager&) = delete;
  InputManager& operator=(const InputManager&) = delete;

  virtual std::vector<std::string> getActionNames() const;
  virtual void registerAction(int32_t id, const std::string& name);
  // Throws the read failure, or "Error while laoding \"<file>\"" when the
  // configuration does not bind every action.
  virtual void loadBindings();
  virtual void update();
  virtual bool isDown(int32_t id) const;      // false for unbound or unknown ids
  virtual bool isReleased(int32_t id) const;  // false for unbound or unknown ids
  virtual bool isKeyDown(int32_t key) const;
  virtual void bindAction(const std::string& name, int32_t method, int32_t keycode,
                          int32_t joystick, int32_t button, int32_t axis, int32_t dir,
                          int32_t threshold);
  virtual std::span<const Uint8> getKeyState() const;

  void setKeySource(KeySource source);
  // Runs in every update right after the actions have read their inputs and
  // before the events are drained: the recorder reads the actions there, a
  // replay overwrites them with the recorded states.
  using ActionTap = std::function<void(std::vector<std::unique_ptr<InputAction>>& actions)>;
  void setActionTap(ActionTap tap);

  std::vector<std::unique_ptr<InputAction>> actions;  // by id; null until bound
  std::map<std::string, int32_t> ids;
  std::span<const Uint8> keys;
  std::string fileName;

 private:
  KeySource keySource_;
  ActionTap actionTap_;
};
