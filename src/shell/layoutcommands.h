#pragma once
// The keyboard layouts of the system on the command line: the template a
// layout name gives, the check made before the terminal is taken, and the
// options that list the layouts and write a template.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/program.h"

// Opens the keyboard template a TEMPLATE argument names: the file at path
// (the argument as findDataFile found it) when there is one, otherwise, for
// "system" and "xkb:LAYOUT(VARIANT)", the template made from that layout of
// the system. Nothing when neither can be had; why in error, when given.
std::unique_ptr<std::istream> openKeyTemplate(const std::string& path, const std::string& name,
                                              std::string* error = nullptr);

// The message that refuses a command before the terminal is touched: a
// TEMPLATE that names a layout the system does not have, or one whose
// characters a terminal of this locale cannot show. Nothing when the command
// may go on.
std::optional<std::string> layoutRefusal(const CommandLine& cl);

// Words of the language of the layout a TEMPLATE argument names (its
// languages in the XKB registry, a hunspell dictionary of the first that has
// one), in the tutor's character set: at most count. Empty for a template
// file, or a language without a dictionary installed.
std::vector<std::string> layoutWords(const std::string& templateArgument, size_t count);

// morvane --list-layouts: every layout and variant of the registry, one a
// line, the name as --make-template takes it, a tab, the description.
int runListLayouts();

// morvane --make-template NAME: the template of the layout on standard
// output. Status 1 with a message when there is no such layout.
int runMakeTemplate(const std::string& name);
