#pragma once
// The speed test as the menu and the command line start it.

#include <istream>
#include <string>
#include <vector>

#include "classroom/serverlink.h"
#include "practice/speedtest.h"
#include "shell/session.h"

// The text of a test of that kind from the sample's lines: "sample" for the
// lines in order, any other kind the commonest words.
TestText testTextFor(const stats::TestKind& kind, std::istream& sample);

// One speed test (again and again while the person asks) on the sample
// given, kept in the session's statistics; its seconds credited. With the
// session's code (--code) the test is of the code's rows in order instead,
// a kind of its own ("code"), so that its bests are not those of prose.
void practiseSpeedTest(Session& session, std::istream& sample);
void practiseCodeTest(Session& session);

// The pace of the session's --pace for the line modes: best, average and
// last of that mode's finished lines in the session's statistics; nothing
// without --pace.
LinePace linePaceOf(Session& session);

// morvane --test [--test-seconds N | --test-words N] [--test-text sample]
// [--pace ...]: straight into the test, out through the record, the time
// spent and the closing screens, as --drill does. A sample that can not be
// opened is said, and ends the command with status 1. With code (--code)
// the test is of the code and needs no sample.
ProgramResult runSpeedTest(const std::vector<std::string>& positional, const stats::TestKind& kind,
                           const PaceSetting& pace, const stats::ServerOptions& server = {},
                           const CodeText* code = nullptr);
