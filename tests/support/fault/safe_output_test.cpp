// SafeOutput: a result replaces the old file only when committed, and a
// failure, an exit or a signal leaves the old file and nothing else.
#include "common/safe_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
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
    // An unnamed file where the file system has them, a named temporary
    // elsewhere (or when asked for): the same result either way.
    for (const bool named : {false, true}) {
        seis::use_named_temporaries(named);
        TempDir d;
        const std::string out = d.file("out.dat");
        write_file(out, "old");
        ::chmod(out.c_str(), 0640);
        seis::SafeOutput o;
        std::string err;
        ASSERT_TRUE(o.open(out, err)) << err;
        if (o.unnamed()) {
            EXPECT_FALSE(named);
            EXPECT_EQ(o.temp_name().rfind("/proc/self/fd/", 0), 0u) << o.temp_name();
            EXPECT_EQ(entries(d), 1);  // nothing of it in the folder
        } else {
            EXPECT_EQ(fs::path(o.temp_name()).parent_path(), d.path());
            // The temporary names its writer: ".out.dat.XXXXXX~<pid>@<host>.part".
            const std::string tag = "~" + std::to_string(::getpid()) + "@";
            EXPECT_NE(o.temp_name().find(tag), std::string::npos) << o.temp_name();
            EXPECT_EQ(entries(d), 2);
        }
        std::fputs("new result", o.stream());
        EXPECT_EQ(read_file(out), "old");  // untouched until the commit
        ASSERT_TRUE(o.commit(err)) << err;
        EXPECT_EQ(read_file(out), "new result");
        EXPECT_EQ(entries(d), 1);
        struct stat st {};
        ASSERT_EQ(::stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    seis::use_named_temporaries(false);
}

// The pid of a process that has ended.
pid_t gone_pid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

std::string host() {
    char h[256] = {};
    ::gethostname(h, sizeof h - 1);
    return h;
}

TEST(SafeOutput, WhatGoneWritersLeftIsRemovedByTheNextWriterInTheFolder) {
    TempDir d;
    const std::string dead = std::to_string(gone_pid()) + "@" + host();
    const std::string alive = std::to_string(::getppid()) + "@" + host();
    // Temporaries: of a gone writer (removed), of a live one, of another
    // host, and a file that only looks hidden (all kept).
    write_file(d.file(".out.dat.abc123~" + dead + ".part"), "half a result");
    write_file(d.file(".out.dat.def456~" + alive + ".part"), "being written");
    write_file(d.file(".out.dat.ghi789~1@elsewhere.part"), "another machine's");
    write_file(d.file(".notes.part"), "a user's file");
    // A gone run's journal: a scratch file it made (same file: removed), a
    // reservation it made that a result replaced since (kept), a name it
    // meant to reserve and did, "M" (removed), and one it meant to reserve
    // but found taken by an older file (kept).
    write_file(d.file("big.T00"), "traces of the run");
    write_file(d.file("out.H00"), "M");
    write_file(d.file("out.H01"), "M");
    write_file(d.file("other.H00"), "Processing History of other.dat\n");
    struct stat t {
    }, h{};
    ASSERT_EQ(::stat(d.file("big.T00").c_str(), &t), 0);
    ASSERT_EQ(::stat(d.file("out.H00").c_str(), &h), 0);
    fs::rename(d.file("other.H00"), d.file("kept.H00"));  // an older file under a listed name
    write_file(d.file("out.H00.new"), "Processing History of out.dat\n");
    fs::rename(d.file("out.H00.new"), d.file("out.H00"));  // the result replaced the reservation
    const std::string journal = ".seis-reserved.jkl012~" + dead + ".part";
    write_file(d.file(journal),
               "S " + std::to_string(::time(nullptr) - 5) + "\n" +  //
                   "R big.T00\nI " + std::to_string(t.st_dev) + " " + std::to_string(t.st_ino) +
                   " big.T00\n" + "R out.H00\nI " + std::to_string(h.st_dev) + " " +
                   std::to_string(h.st_ino) + " out.H00\n" + "R out.H01\nR kept.H00\n");
    // kept.H00 is older than the journal's run.
    const std::string old_time = "touch -d '2000-01-01' " + d.file("kept.H00");
    ASSERT_EQ(std::system(old_time.c_str()), 0);
    EXPECT_EQ(seis::clean_stale_files(d.path().string()), 4);  // temporary, journal, T00, H01
    EXPECT_FALSE(file_exists(d.file(".out.dat.abc123~" + dead + ".part")));
    EXPECT_FALSE(file_exists(d.file(journal)));
    EXPECT_FALSE(file_exists(d.file("big.T00")));
    EXPECT_FALSE(file_exists(d.file("out.H01")));
    EXPECT_EQ(read_file(d.file("out.H00")), "Processing History of out.dat\n");
    EXPECT_EQ(read_file(d.file("kept.H00")), "Processing History of other.dat\n");
    EXPECT_TRUE(file_exists(d.file(".out.dat.def456~" + alive + ".part")));
    EXPECT_TRUE(file_exists(d.file(".out.dat.ghi789~1@elsewhere.part")));
    EXPECT_TRUE(file_exists(d.file(".notes.part")));
    // Once per folder and process.
    write_file(d.file(".out.dat.mno345~" + dead + ".part"), "again");
    EXPECT_EQ(seis::clean_stale_files(d.path().string()), 0);
}

TEST(SafeOutput, AReservationIsListedAndRemovedWithItsRun) {
    TempDir d;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = seis::create_reserved(d.file("in.T00"), O_WRONLY, 0666);
        if (fd < 0 || ::write(fd, "M", 1) != 1) ::_exit(2);
        ::raise(SIGKILL);  // no clean-up at all
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(file_exists(d.file("in.T00")));
    EXPECT_EQ(entries(d), 2);  // the name and the journal that lists it
    EXPECT_EQ(seis::clean_stale_files(d.path().string()), 2);
    EXPECT_EQ(entries(d), 0);
    // Taken: the name is not given twice.
    write_file(d.file("in.T01"), "someone's");
    EXPECT_EQ(seis::create_reserved(d.file("in.T01"), O_WRONLY, 0666), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_file(d.file("in.T01")), "someone's");
}

// A child writes two results and a SIGTERM comes just before their commit,
// held or not: held, both go in place and the child ends with status 0;
// not held, neither does and the status is 143.
TEST(SafeOutput, ASignalDuringTheCommitKeepsEveryResult) {
    for (const bool held : {true, false}) {
        TempDir d;
        write_file(d.file("a.dat"), "old a");
        write_file(d.file("a.log"), "old log");
        const pid_t pid = ::fork();
        if (pid == 0) {
            seis::install_cleanup_signals("child");
            seis::SafeOutput a, log;
            std::string err;
            if (!a.open(d.file("a.dat"), err) || !log.open(d.file("a.log"), err)) ::_exit(99);
            std::fputs("new a", a.stream());
            std::fputs("new log", log.stream());
            {
                std::optional<seis::SignalHold> hold;
                if (held) hold.emplace();
                ::raise(SIGTERM);
                if (!seis::commit_together({&a, &log}, err)) ::_exit(98);
            }
            ::_exit(97);  // not reached: the signal ends the child
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), held ? 0 : 128 + SIGTERM);
        EXPECT_EQ(read_file(d.file("a.dat")), held ? "new a" : "old a");
        EXPECT_EQ(read_file(d.file("a.log")), held ? "new log" : "old log");
        EXPECT_EQ(entries(d), 2);
    }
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
