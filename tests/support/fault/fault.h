// Running a program with the fault-injection library preloaded (see
// faultinject.cpp for what each setting does).
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct Fault {
    std::string path;         // FAULT_PATH: substring of the file name
    std::string op;           // FAULT_OP: read, pread, write, fsync, close, open, rename
    long long after = 0;      // FAULT_AFTER: bytes or calls that still succeed
    std::string err = "EIO";  // FAULT_ERRNO
    std::string signal;       // FAULT_SIGNAL: raise this instead of failing
    long long cut = -1;       // FAULT_CUT: cut the file to this size instead
};

// The environment settings that preload the library with fault f; pass them
// as run_program's env.
std::vector<std::string> fault_env(const Fault& f);

// The environment that preloads the library only to note every fsync and
// fdatasync in the file log (FAULT_SYNC_LOG), one line each.
std::vector<std::string> sync_log_env(const std::string& log);

}  // namespace testsupport
