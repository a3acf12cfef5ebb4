#pragma once
// The tutor: the start screen, the keyboard demonstration, the menu and its
// practices, and the way out of practice through the record, the time spent
// and the closing screens.

#include <cstdint>

#include "shell/session.h"

// The start screen, the keyboard demonstration, one key, then the menu:
// the body of the tutor's command.
void practiseTutor(Session& session);

// Everything between the start screen and the end of the program.
void menuLoop(Session& session);

// The menu's Exit for practice begun without the menu (the drill): from a
// cleared screen in light grey, the record written with this course
// position, then the time spent and the closing screens.
void leaveLikeExit(Session& session, int16_t coursePosition);
