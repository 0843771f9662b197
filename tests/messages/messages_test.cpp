// Each message of a failed run names the real cause: faults injected into
// tremo, seisconv and qlook, and inputs that are not plain files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fault/fault.h"
#include "tests/support/run.h"
#include "tests/support/traces.h"

using namespace testsupport;

namespace {

// An SU file of `traces` traces of `samples` little-endian floats: the
// sample count at bytes 115-116 and the interval at 117-118 of each header.
std::string su_file(int traces, int samples) {
    std::string bytes;
    for (int k = 0; k < traces; ++k) {
        std::string h(240, '\0');
        h[114] = static_cast<char>(samples & 0xFF);
        h[115] = static_cast<char>(samples >> 8);
        h[116] = static_cast<char>(1000 & 0xFF);
        h[117] = static_cast<char>(1000 >> 8);
        bytes += h;
        for (int i = 0; i < samples; ++i) {
            const float v = static_cast<float>(k * 100 + i);
            char b[4];
            std::memcpy(b, &v, 4);
            bytes.append(b, 4);
        }
    }
    return bytes;
}

struct Case {
    const char* name;
    const char* bin;
    std::vector<std::string> args;
    Fault fault;           // op empty: no fault
    int status;            // expected exit status
    const char* said;      // expected in the output
    const char* not_said;  // never in the output
    const char* kept;      // a file that must be as before ("" for none)
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Messages : public ::testing::TestWithParam<Case> {};

TEST_P(Messages, NameTheRealCause) {
    const Case& c = GetParam();
    TempDir dir;
    // 2000 traces of 200 samples (640 bytes each): 1.28 MB of ours, 2.08 MB
    // as SU, more than the 1 MB buffers of the readers and writers.
    write_traces(dir.file("in.dat"), raw_records({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 200, 200, 1000,
                                                 [](int r, int ch, int i) {
                                                     return static_cast<int16_t>(r + ch + i);
                                                 }));
    write_file(dir.file("line.su"), su_file(3, 50));
    write_file(dir.file("out.su"), "an earlier output");
    write_file(dir.file("out.dat"), "an earlier output");
    write_file(dir.file("stak.dck"), ">>START\n*INPF in.dat\n*STAK\n*OUTF out.dat\n>>END\n");
    write_file(dir.file("copy.dck"), ">>START\n*INPF in.dat\n*OUTF out.dat\n>>END\n");
    std::filesystem::create_directory(dir.file("sub"));
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const std::string before = *c.kept ? read_file(dir.file(c.kept)) : "";

    std::vector<std::string> env =
        c.fault.op.empty() ? std::vector<std::string>{} : fault_env(c.fault);
    env.insert(env.end(), {"QLOOK_DISPLAY=headless", "QLOOK_KEYS=Esc"});
    const RunResult r = run_program(c.bin, c.args, dir.path().string(), "", env);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    if (*c.not_said) {
        EXPECT_EQ(r.out.find(c.not_said), std::string::npos) << r.out;
    }
    if (*c.kept) {
        EXPECT_EQ(read_file(dir.file(c.kept)), before);
    }
}

const Fault kNone{};

INSTANTIATE_TEST_SUITE_P(
    Faults, Messages,
    ::testing::Values(
        // tremo: "Finish Processing." only after a normal end.
        Case{"tremo_normal_end",
             TREMO_BIN,
             {"copy.dck", "run.lst"},
             kNone,
             0,
             "\n\nFinish Processing.   ",
             "ABORT",
             ""},
        Case{"tremo_refused_run",
             TREMO_BIN,
             {"stak.dck", "run.lst"},
             kNone,
             1,
             "ABORT PROCESSING",
             "Finish Processing.",
             "out.dat"},
        Case{"tremo_read_error",
             TREMO_BIN,
             {"copy.dck", "run.lst"},
             Fault{"in.dat", "read", 300000, "EIO", ""},
             1,
             "Cannot read file in.dat at byte ",
             "Finish Processing.",
             "out.dat"},
        // seisconv: a read error in an SU file's first header.
        Case{"su_first_header_eio",
             SEISCONV_BIN,
             {"import", "line.su", "-o", "out.dat"},
             Fault{"line.su", "read", 0, "EIO", ""},
             1,
             "seisconv: line.su: cannot read at byte 0: Input/output error",
             "not a SEG-Y, SU or SEG-2 file",
             "out.dat"},
        Case{"su_info_eio",
             SEISCONV_BIN,
             {"info", "line.su"},
             Fault{"line.su", "read", 0, "EIO", ""},
             1,
             "seisconv: line.su: cannot read at byte 0: Input/output error",
             "not a SEG-Y, SU or SEG-2 file",
             ""},
        Case{"import_missing",
             SEISCONV_BIN,
             {"import", "nothing.su", "-o", "out.dat"},
             kNone,
             1,
             "seisconv: nothing.su: cannot open: No such file or directory",
             "not a SEG-Y, SU or SEG-2 file",
             "out.dat"},
        Case{"import_folder",
             SEISCONV_BIN,
             {"import", "sub", "-o", "out.dat"},
             kNone,
             1,
             "seisconv: sub: a folder, not a file",
             "not a SEG-Y, SU or SEG-2 file",
             "out.dat"},
        // seisconv: export to SU.  The first trace (640 bytes) is read when
        // the input is measured and 3600 bytes when its format is looked
        // at; of the traces then read in turn, the 3rd (bytes 1280 to
        // 1919) holds the fault point.
        Case{"export_su_eio",
             SEISCONV_BIN,
             {"export", "in.dat", "-o", "out.su"},
             Fault{"in.dat", "read", 640 + 3600 + 1520, "EIO", ""},
             1,
             "seisconv: cannot read in.dat (trace 3, at byte 1280): Input/output error",
             "cannot be read whole or has another length",
             "out.su"},
        Case{"export_su_first_trace_eio",
             SEISCONV_BIN,
             {"export", "in.dat", "-o", "out.su"},
             Fault{"in.dat", "read", 0, "EIO", ""},
             1,
             "seisconv: cannot read in.dat (its first trace, at byte 0): Input/output error",
             "not a trace file",
             "out.su"},
        Case{"export_su_enospc",
             SEISCONV_BIN,
             {"export", "in.dat", "-o", "out.su"},
             Fault{"out.su", "write", 100000, "ENOSPC", ""},
             1,
             "No space left on device",
             "",
             "out.su"},
        // qlook: an input that is not a plain file keeps the system's words
        // and says what it is on the next line.
        Case{"qlook_folder",
             QLOOK_BIN,
             {"s", "sub", "100", "3", "0", "100"},
             kNone,
             1,
             "\nSuch an input file is not found.\nTry again.\nsub is a folder, not a file\n",
             "",
             ""},
        Case{"qlook_fifo",
             QLOOK_BIN,
             {"s", "pipe", "100", "3", "0", "100"},
             kNone,
             1,
             "\nSuch an input file is not found.\nTry again.\npipe is a FIFO (named pipe), not a "
             "file\n",
             "",
             ""},
        Case{"qlook_device",
             QLOOK_BIN,
             {"s", "/dev/null", "100", "3", "0", "100"},
             kNone,
             1,
             "\nSuch an input file is not found.\nTry again.\n/dev/null is a device, not a file\n",
             "",
             ""},
        Case{
            "qlook_missing",
            QLOOK_BIN,
            {"s", "nope.dat", "100", "3", "0", "100"},
            kNone,
            1,
            "\nSuch an input file is not found.\nTry again.\nnope.dat: No such file or directory\n",
            "",
            ""}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
