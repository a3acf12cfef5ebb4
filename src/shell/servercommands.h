#pragma once
// The commands of a class on one server that do not take over the console.

#include <string>

// morvane --server-setup --server CONNINFO, run by the database's owner:
// creates or upgrades the schema, the group roles and the row-level
// security, and says what it did on standard output. 0 when done; 1 with
// the server's reason on standard error.
int runServerSetup(const std::string& conninfo);
