#include "tests/support/fault/fault.h"

#include <cstdlib>

namespace testsupport {

namespace {
std::string asan_setting() {
    // The sanitizer runtime insists on being first in the list of preloaded
    // libraries; the fault library is loaded first on purpose.
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char* old = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + old;
    return asan;
}
}  // namespace

std::vector<std::string> sync_log_env(const std::string& log) {
    return {"LD_PRELOAD=" SEIS_FAULTINJECT_LIB, asan_setting(), "FAULT_SYNC_LOG=" + log};
}

std::vector<std::string> fault_env(const Fault& f) {
    const std::string asan = asan_setting();
    // Named temporaries, so that a fault can select a result by its name.
    std::vector<std::string> env = {"LD_PRELOAD=" SEIS_FAULTINJECT_LIB,
                                    asan,
                                    "SEIS_NAMED_TEMPORARIES=1",
                                    "FAULT_PATH=" + f.path,
                                    "FAULT_OP=" + f.op,
                                    "FAULT_AFTER=" + std::to_string(f.after),
                                    "FAULT_ERRNO=" + f.err};
    if (!f.signal.empty()) env.push_back("FAULT_SIGNAL=" + f.signal);
    if (f.cut >= 0) env.push_back("FAULT_CUT=" + std::to_string(f.cut));
    return env;
}

}  // namespace testsupport
