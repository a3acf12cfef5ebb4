#pragma once
// Finding the tutor's input files: a name is used as given; a bare name that
// is not in the current directory is then looked for among the shipped data
// (the installed data directory and, for a program run from its build tree,
// the source tree's data/).

#include <fstream>
#include <string>

std::string findDataFile(const std::string& name);

// Opens a plain file for reading. Directories, pipes and devices are refused
// (they cannot hold samples, and a pipe would block the program).
bool openInput(std::ifstream& stream, const std::string& path);
