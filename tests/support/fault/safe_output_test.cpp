// SafeOutput: a result replaces the old file only when committed, and a
// failure, an exit or a signal leaves the old file and nothing else.
#include "common/safe_output.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/run.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

int entries(const TempDir& d) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d.path())) ++n;
    return n;
}

TEST(SafeOutput, CommitReplacesTheOldFileInOneStep) {
    TempDir d;
    const std::string out = d.file("out.dat");
    write_file(out, "old");
    ::chmod(out.c_str(), 0640);
    seis::SafeOutput o;
    std::string err;
    ASSERT_TRUE(o.open(out, err)) << err;
    EXPECT_EQ(fs::path(o.temp_name()).parent_path(), d.path());
    std::fputs("new result", o.stream());
    EXPECT_EQ(read_file(out), "old");  // untouched until the commit
    ASSERT_TRUE(o.commit(err)) << err;
    EXPECT_EQ(read_file(out), "new result");
    EXPECT_EQ(entries(d), 1);
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(SafeOutput, DiscardOrDestructionKeepsTheOldFile) {
    TempDir d;
    const std::string out = d.file("out.dat");
    write_file(out, "old");
    {
        seis::SafeOutput o;
        std::string err;
        ASSERT_TRUE(o.open(out, err)) << err;
        std::fputs("half", o.stream());
    }
    EXPECT_EQ(read_file(out), "old");
    EXPECT_EQ(entries(d), 1);
}

TEST(SafeOutput, RefusesLinksFoldersAndDevicesBeforeTouchingAnything) {
    TempDir d;
    write_file(d.file("target"), "keep");
    fs::create_symlink(d.file("target"), d.file("link.dat"));
    fs::create_symlink(d.file("nowhere"), d.file("dangling.dat"));
    fs::create_directory(d.file("folder.dat"));
    for (const std::string name : {"link.dat", "dangling.dat", "folder.dat"}) {
        seis::SafeOutput o;
        std::string err;
        EXPECT_FALSE(o.open(d.file(name), err)) << name;
        EXPECT_NE(err.find(name), std::string::npos) << err;
    }
    seis::SafeOutput dev;
    std::string err;
    EXPECT_FALSE(dev.open("/dev/null", err));
    EXPECT_EQ(read_file(d.file("target")), "keep");
    EXPECT_FALSE(fs::exists(d.file("nowhere")));
    EXPECT_EQ(entries(d), 4);
}

// A child process opens a result and then ends one way or another; the
// parent checks the status and that only the old file remains.
int run_child(const std::string& out, int how) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        seis::install_cleanup_signals("child");
        seis::SafeOutput o;
        std::string err;
        if (!o.open(out, err)) ::_exit(99);
        std::fputs("partial", o.stream());
        std::fflush(o.stream());
        if (how == 0) std::exit(1);  // an error exit without a commit
        ::raise(how);
        ::_exit(98);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

TEST(SafeOutput, ExitAndSignalsLeaveOnlyTheOldFile) {
    for (int how : {0, SIGINT, SIGTERM, SIGHUP}) {
        TempDir d;
        const std::string out = d.file("out.dat");
        write_file(out, "old");
        EXPECT_EQ(run_child(out, how), how == 0 ? 1 : 128 + how) << how;
        EXPECT_EQ(read_file(out), "old") << how;
        EXPECT_EQ(entries(d), 1) << how;
    }
}

}  // namespace
