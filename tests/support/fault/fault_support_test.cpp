// The fault library checked on programs that are not ours (coreutils), so a
// test that relies on it knows the fault really happens where it is asked.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fault/fault.h"
#include "tests/support/run.h"

using namespace testsupport;

namespace {

// The cases fill this aggregate by position, so the field order must match them. Their inner Fault
// lists stop at signal, which leaves cut at -1: no case here cuts a file.
struct Case {
    const char* name;
    Fault fault;
    // Ends in 2>&1 because the tools report errors on stderr, while the test searches one captured
    // text. The relative names are also what the fault's path is matched against.
    const char* cmd;      // sh -c command run in the test folder
    // An end by signal is expected as 128 plus the signal number, so 143 for TERM.
    int status;           // expected exit status
    const char* message;  // expected in its output
    // With 1000-byte blocks, a read fault after 4000 bytes leaves four whole blocks. A failed
    // fsync still leaves all 10000, since the data was written before it. A refused open never
    // creates the file, hence -1.
    long long out_bytes;  // size of out.bin afterwards, or -1 when absent
};

class FaultSupport : public ::testing::TestWithParam<Case> {};

// The settings reach the shell and, by inheritance, the command it starts. The count of bytes or
// calls lives in each process's own memory, so what the shell does uses up nothing of the
// command's allowance.
TEST_P(FaultSupport, FaultHappensWhereAsked) {
    const Case& c = GetParam();
    // A folder for each case: the refused open expects no out.bin at all, so a leftover from
    // another case would break it.
    TempDir dir;
    // Ten blocks of 1000, longer than every byte limit in the cases (the largest is 4000), so each
    // byte fault falls inside the copy.
    write_file(dir.file("in.bin"), std::string(10000, 'x'));
    const RunResult r =
        run_program("/bin/sh", {"-c", c.cmd}, dir.path().string(), "", fault_env(c.fault));
    // EXPECT rather than ASSERT, so a wrong status still lets the message and the size be checked.
    EXPECT_EQ(r.status, c.status) << r.out;
    // The match is on the English error wording, so translated messages would fail it.
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    // Absent and empty are different results: 0 would demand an existing file without bytes.
    if (c.out_bytes < 0)
        EXPECT_FALSE(file_exists(dir.file("out.bin")));
    else
        EXPECT_EQ(static_cast<long long>(read_file(dir.file("out.bin")).size()), c.out_bytes);
}

// dd copies 1000-byte blocks: a write fault after 2500 bytes lets two whole
// blocks and half of the third through.
INSTANTIATE_TEST_SUITE_P(Coreutils, FaultSupport,
                         ::testing::Values(Case{"write_enospc",
                                                {"out.bin", "write", 2500, "ENOSPC", ""},
                                                "dd if=in.bin of=out.bin bs=1000 2>&1",
                                                1,
                                                "No space left on device",
                                                2500},
                                           Case{"read_eio",
                                                {"in.bin", "read", 4000, "EIO", ""},
                                                "dd if=in.bin of=out.bin bs=1000 2>&1",
                                                1,
                                                "Input/output error",
                                                4000},
                                           Case{"open_eacces",
                                                {"out.bin", "open", 0, "EACCES", ""},
                                                "cp in.bin out.bin 2>&1",
                                                1,
                                                "Permission denied",
                                                -1},
                                           Case{"fsync_eio",
                                                {"out.bin", "fsync", 0, "EIO", ""},
                                                "dd if=in.bin of=out.bin bs=1000 conv=fsync 2>&1",
                                                1,
                                                "Input/output error",
                                                10000},
                                           Case{"signal_term",
                                                {"out.bin", "write", 3000, "EIO", "TERM"},
                                                "exec dd if=in.bin of=out.bin bs=1000 2>&1",
                                                128 + 15,
                                                "",
                                                3000},
                                           // The kernel's file copy counts as a write of
                                           // its destination.
                                           Case{"copy_file_range_enospc",
                                                {"out.bin", "write", 2500, "ENOSPC", ""},
                                                "python3 -c 'import os; i = os.open(\"in.bin\", "
                                                "os.O_RDONLY); o = os.open(\"out.bin\", "
                                                "os.O_WRONLY | os.O_CREAT, 0o600); n = "
                                                "os.copy_file_range(i, o, 10000); "
                                                "os.copy_file_range(i, o, 10000 - n)' 2>&1",
                                                1,
                                                "No space left on device",
                                                2500},
                                           Case{"other_file_untouched",
                                                {"nothing-of-this-name", "write", 0, "EIO", ""},
                                                "dd if=in.bin of=out.bin bs=1000 2>&1",
                                                0,
                                                "10000 bytes",
                                                10000}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             // Becomes the last part of the test's full name, as in
                             // Coreutils/FaultSupport.FaultHappensWhereAsked/read_eio, so each
                             // name must be unique and free of spaces and dashes.
                             return std::string(i.param.name);
                         });

}  // namespace
