/*
 * Runs kelda in the scratch directory with the answers on standard input and returns status and
 * output.
 */
#include "tests/support/kelda_support.h"
#include "tests/support/run.h"

namespace kelda_test {

Result run_kelda(const ScratchDir& dir, const std::string& answers) {
    testsupport::RunResult r = testsupport::run_program(KELDA_BIN, {}, dir.path(), answers);
    return Result{r.status, r.out};
}

}  // namespace kelda_test
