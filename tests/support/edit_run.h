// A fixture that runs tremo on trace files made by the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/traces.h"
#include "tests/support/tremo_run.h"

namespace edit_test {

using testsupport::TraceData;
using testsupport::TremoRun;

}  // namespace edit_test
