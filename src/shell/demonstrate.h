#pragma once
// The start-up demonstration: the alphabet run over the keyboard and the
// finger bars.

namespace vx {
// A key was pressed during the demonstration. The key is still waiting: the
// demonstration only tests for it, so the caller's next key read returns it.
struct keypressed {};
}  // namespace vx

// Animates the alphabet over the keyboard of the key table (loaded before).
// Raises vx::keypressed when a key is waiting at one of its tests.
void demonstrate();
