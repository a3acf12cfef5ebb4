/*
 * Connects to the class server, sets it up over that connection and turns the outcome into a
 * message and an exit status. Either step failing ends the command with status 1 before anything
 * goes to standard output.
 */
#include "shell/servercommands.h"

#include <iostream>

#include "classroom/pgclient.h"
#include "classroom/serverschema.h"
#include "shell/program.h"

int runServerSetup(const std::string& conninfo) {
  // The failure messages show this form, not conninfo itself.
  const std::string shown = stats::shownConninfo(conninfo);
  stats::PgConnection server;
  if (!server.connect(conninfo)) {
    std::cerr << "morvane: can not reach the class server (" << shown << "): " << server.error()
              << "\n";
    return 1;
  }
  const stats::ServerSetup s = stats::setUpServer(server);
  if (!s.ok) {
    std::cerr << "morvane: can not set up the class server (" << shown << "): " << s.error << "\n";
    return 1;
  }
  // A new schema and one already up to date read the same; an upgrade says so.
  const bool upgraded = s.fromVersion != 0 && s.fromVersion != s.toVersion;
  // From 2 to 3 reads as an upgrade; from 0 to 3, or 3 to 3, as set up.
  const std::string done = upgraded ? "morvane: the class server is upgraded from schema version " +
                                          std::to_string(s.fromVersion) + " to " +
                                          std::to_string(s.toVersion) + "\n"
                                    : "morvane: the class server is set up (schema version " +
                                          std::to_string(s.toVersion) + ")\n";
  // The set-up is already done by now, but a failed write still makes the status 1.
  return writeStandardOutput(
      done +
      "Grant morvane_learner to each learner's role and morvane_teacher to each "
      "teacher's.\n");
}
