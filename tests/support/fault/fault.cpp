#include "tests/support/fault/fault.h"

#include <cstdlib>

namespace testsupport {

std::vector<std::string> fault_env(const Fault& f) {
    // The sanitizer runtime insists on being first in the list of preloaded
    // libraries; the fault library is loaded first on purpose.
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char* old = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + old;
    std::vector<std::string> env = {"LD_PRELOAD=" SEIS_FAULTINJECT_LIB,
                                    asan,
                                    "FAULT_PATH=" + f.path,
                                    "FAULT_OP=" + f.op,
                                    "FAULT_AFTER=" + std::to_string(f.after),
                                    "FAULT_ERRNO=" + f.err};
    if (!f.signal.empty()) env.push_back("FAULT_SIGNAL=" + f.signal);
    if (f.cut >= 0) env.push_back("FAULT_CUT=" + std::to_string(f.cut));
    return env;
}

}  // namespace testsupport
