// Runs a tool of the build as a child process (no shell) and returns its exit
// status and what it wrote to stdout and stderr.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace seis::testing {

struct RunResult {
    int status = -1;
    std::string output;  // stdout and stderr together
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline RunResult run_tool(const std::string& program, const std::vector<std::string>& args) {
    std::string log = ::testing::TempDir() + "tool_run_" + std::to_string(getpid()) + ".log";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    RunResult r;
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
        int ws = 0;
        waitpid(pid, &ws, 0);
        r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    r.output = slurp(log);
    std::remove(log.c_str());
    return r;
}

// A fresh directory for one test's files.
inline std::string fresh_dir(const std::string& name) {
    std::string d = ::testing::TempDir() + "seis_tools_" + name + "_" + std::to_string(getpid());
    // Remove what an earlier run may have left (flat directory).
    if (auto* dir = opendir(d.c_str())) {
        while (auto* e = readdir(dir)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") std::remove((d + "/" + n).c_str());
        }
        closedir(dir);
    }
    mkdir(d.c_str(), 0755);
    return d + "/";
}

}  // namespace seis::testing
