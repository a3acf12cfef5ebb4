/*
 * Records harness failures as non-fatal, so callers must still check results.
 */
#include <gtest/gtest.h>

#include "pgcluster.h"

void pgtest::reportFailure(const std::string& what) { ADD_FAILURE() << what; }
