/*
 * Runs the kelda program as a child process in a scratch directory, with the answers as standard
 * input and both output streams captured in a file, then returns exit status and screen text.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "support.h"

extern char** environ;

namespace kelda_test {

Result run_kelda(const ScratchDir& dir, const std::string& answers) {
    Result res;
    const std::string in = dir / "answers.txt";
    const std::string screen = dir / "screen.txt";
    {
        // The inner scope closes the stream, so the answers are on disk before the child opens
        // them.
        std::ofstream a(in, std::ios::binary);
        a << answers;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, dir.path().c_str());
    posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the opening of descriptor 1, so that stderr joins the screen file.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    char prog[] = KELDA_BIN;
    char* argv[] = {prog, nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, prog, &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    EXPECT_EQ(rc, 0) << "cannot start " << prog;
    if (rc != 0) return res;
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal gives 128 plus its number, so signal 11 reads as 139.
    res.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream s(screen, std::ios::binary);
    std::ostringstream text;
    text << s.rdbuf();
    res.screen = text.str();
    return res;
}

}  // namespace kelda_test
