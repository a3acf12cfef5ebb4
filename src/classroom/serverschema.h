#pragma once
// The class server's schema: the lines of every learner in one table of the
// schema "morvane", a version table, the group roles morvane_learner and
// morvane_teacher, and row-level security (a learner inserts and reads only
// their own lines, a teacher reads everyone's). Set up and upgraded by the
// database owner with `morvane --server-setup`.

#include <string>

#include "classroom/pgclient.h"

namespace stats {

// The schema version this program writes on the server.
int serverSchemaVersion();

struct ServerSetup {
  bool ok = false;
  int fromVersion = 0;  // what the server had (0: nothing yet)
  int toVersion = 0;
  std::string error;
};

// Creates or upgrades the schema in one transaction. Every step can run
// twice (a lost version table, two set-ups at once) without harm.
// toVersion: the newest unless an older one is asked for (the tests of a
// step start from the version before it).
ServerSetup setUpServer(PgConnection& connection, int toVersion = serverSchemaVersion());

// The version the server's schema is at; 0 when it has none, -1 with the
// reason in `error` when it can not be read.
int serverVersion(PgConnection& connection, std::string& error);

}  // namespace stats
