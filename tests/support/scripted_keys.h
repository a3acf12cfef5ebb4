#pragma once
// The keys and key sequences tests type on the scripted platform.

#include "console/scripted.h"

inline constexpr char kEnter = 13;
inline constexpr char kEsc = 27;

// From the tutor's start: a key cuts the demonstration short and leads to
// the menu, whose first screen (the total time) then waits for one more key.
inline ScriptedPlatform& toMenu(ScriptedPlatform& keys) { return keys.key(' ').key(' '); }
// From the main menu, Esc leaves: the time spent, the closing screen, the end.
inline ScriptedPlatform& exitFromMenu(ScriptedPlatform& keys) {
  return keys.key(kEsc).key(' ').key(' ');
}
