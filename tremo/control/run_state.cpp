#include "tremo/control/run_state.h"

RunFiles& run_files() {
    // The one file state of the process, reached without the run context:
    // the abort sequence calls its clean-ups (the listings, the history
    // scratch file, the reserved names, the results) with no arguments, also
    // after a signal.  Made on first use, so at exit it goes before the
    // messages it reports to.
    static RunFiles files;
    return files;
}
