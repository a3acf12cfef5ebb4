#pragma once
// The start-up demonstration: loads the keyboard template into the key table
// and runs the alphabet over the keyboard and the finger bars.

#include <string>

namespace vx {
// A key was pressed during the demonstration. The key is still waiting: the
// demonstration only tests for it, so the caller's next key read returns it.
struct keypressed {};
}  // namespace vx

// Opens templatePath (already looked up among the data files) and fills the
// key table from it. When the template cannot be opened, writes the error
// naming templateName (the name as the person gave it) at (10, 10) and ends
// the program with status 1.
void loadKeyTemplate(const std::string& templatePath, const std::string& templateName);

// Loads the template as loadKeyTemplate does and animates the alphabet. Raises vx::keypressed when
// a key is waiting at one of its tests. When the template cannot be opened, writes the error naming
// templateName (the name as the person gave it) at (10, 10) and ends the program with status 1.
void demonstrate(const std::string& templatePath, const std::string& templateName);
