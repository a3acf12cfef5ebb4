#pragma once
// The program entry, apart from the terminal: the command line, the
// background colour, the tutor and its start sequence.

#include <string>
#include <vector>

struct programResult {
  int status = 0;
  // Written to standard error once the terminal is restored.
  std::string message;
};

// What the command line asks for before the tutor starts.
struct commandLine {
  enum Action { Tutor, Help, Version } action = Tutor;
  // The positional arguments: sample, course, template, record, colour.
  std::vector<std::string> positional;
};

commandLine parseCommandLine(const std::vector<std::string>& args);
std::string usageText();
std::string versionText();

// Runs the tutor on the attached console with the positional arguments.
// Returns 0 at a normal end, 1 when the keyboard template cannot be opened,
// and 128 + the signal number when the person interrupts the program.
programResult runTutor(const std::vector<std::string>& positional);
