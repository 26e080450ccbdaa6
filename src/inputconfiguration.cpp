/*
 * Turns the configuration file into one record per action name the input manager knows, then
 * passes the records on as bindAction calls. Actions must be registered before load, because the
 * names are fetched from the manager at that moment; with no manager, a readable file gives no
 * records and load still returns true.
 */
#include "inputconfiguration.h"

#include "configfile.h"
#include "inputactions.h"
#include "inputmanager.h"

bool InputConfiguration::load(const std::string& fileName) {
  ConfigFile file(fileName);
  if (!file.load()) return false;

  const std::vector<std::string> names =
      InputManager::instance ? InputManager::instance->getActionNames() : std::vector<std::string>{};
  for (const std::string& name : names) {
    const std::string base = "input." + name + ".";
    SInputAction record;
    record.name = name;
    const std::string method = file.getText(base + "method");
    // Tested before upperAscii, so only the lower-case word counts. Records gathered so far stay
    // in the list, but the manager's bindings are left as they were.
    if (method == "invalid") return false;
    const std::string kind = upperAscii(method);
    if (kind == "KEY") {
      record.method = KEY;
      record.keycode = file.getInt(base + "keycode");
    } else if (kind == "BUTTON") {
      record.method = BUTTON;
      record.joystick = file.getInt(base + "joystick");
      record.button = file.getInt(base + "button");
    } else if (kind == "AXIS") {
      record.method = AXIS;
      record.joystick = file.getInt(base + "joystick");
      record.axis = file.getInt(base + "axis");
      record.dir = file.getInt(base + "dir");
      record.threshold = file.getInt(base + "threshold");
    }
    // Anything else stays a KEY binding with key code 0: SDL's "unknown key".
    records.push_back(record);
  }
  apply();
  return true;
}

void InputConfiguration::apply() {
  if (!InputManager::instance) return;
  // Order matters: a later record for the same name replaces the action bound by an earlier one.
  for (const SInputAction& r : records)
    InputManager::instance->bindAction(r.name, r.method, r.keycode, r.joystick, r.button, r.axis,
                                       r.dir, r.threshold);
}
