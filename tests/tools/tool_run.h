// The tools' tests run a tool of the build through the shared runner of
// tests/support: its exit status and what it printed, a file's bytes, and a
// fresh folder for one test's files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace seis::testing {

struct RunResult {
    int status = -1;
    std::string output;  // stdout and stderr together
};

inline std::string slurp(const std::string& path) {
    return testsupport::read_file(path);
}

inline RunResult run_tool(const std::string& program, const std::vector<std::string>& args) {
    const auto r = testsupport::run_program(program, args, ".");
    return {r.status, r.out};
}

// A fresh folder for one test's files, emptied of what an earlier run left.
inline std::string fresh_dir(const std::string& name) {
    const std::filesystem::path d =
        ::testing::TempDir() + "seis_tools_" + name + "_" + std::to_string(getpid());
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d.string() + "/";
}

}  // namespace seis::testing
