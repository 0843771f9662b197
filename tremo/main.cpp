// tremo: the batch processor.  Reads a control deck whole, builds the chain
// of operations, cuts it into phases and passes every trace of the input
// through it.
#include "common/safe_output.h"
#include "tremo/control/print.h"
#include "tremo/control/proc.h"
#include "tremo/control/run.h"
#include "tremo/control/timing.h"

int main(int argc, char** argv) {
    // A signal and a failed run take the same clean-up: every file the run
    // registered (results under temporary names, scratch files, reserved
    // names) is removed, the last step of the abort sequence.
    seis::install_cleanup_signals("tremo");
    on_abort(seis::cleanup_registered_paths);
    copyright(MESSAGE);
    init_cardfile(argc, argv);
    gettime(BEGIN);
    init_process();
    on_abort([] { gettime(FINISH); });  // the time report comes first in the abort sequence
    tremo_init();
    tremo_check();
    tremo_proc();
    tremo_delete();
    gettime(FINISH);
    close_cardfile();
    return 0;
}
