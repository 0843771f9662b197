// Faults of the input, the answers and the output: a clear message, exit
// status 1, an existing output file left as it was and nothing left behind.
// Quiet ends of the dialogue exit with status 0 and write nothing either.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/kelda_support.h"
#include "tests/support/run.h"

namespace {

using kelda_test::Trace;
using seis::word;

enum class Input {
    kGood,            // CDPs 1 to 3, two traces each, 50 samples
    kNone,            // no file
    kEmpty,           // zero bytes
    kFloatMark,       // word# 60 = 21930
    kZeroSamples,     // word# 58 of the first trace 0
    kNegSamples,      // word# 58 of the first trace -5
    kSamplesPastEnd,  // word# 58 of the first trace longer than the file
    kPartialTrace,    // a few bytes after the last whole trace
    kMixedLength,     // trace 3 says 40 samples
    kZeroInterval,    // word# 59 = 0
    kDescending,      // CDP 2 before CDP 1
    kNoMultiplier,    // a live trace with word# 35 = 0
};

struct Case {
    const char* name;
    Input input;
    const char* answers;
    const char* message;  // expected on the screen; empty: no "ERROR" at all
    int status;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

void make_input(const kelda_test::ScratchDir& dir, Input kind) {
    if (kind == Input::kNone) return;
    auto traces = kelda_test::gathers({1, 2, 3}, 2, 50, 2000);
    switch (kind) {
        case Input::kEmpty:
            traces.clear();
            break;
        case Input::kFloatMark:
            word(traces[0].h, seis::kSampleType) = seis::kFloatSampleMark;
            break;
        case Input::kZeroSamples:
            word(traces[0].h, seis::kSampleCount) = 0;
            break;
        case Input::kNegSamples:
            word(traces[0].h, seis::kSampleCount) = -5;
            break;
        case Input::kSamplesPastEnd:
            word(traces[0].h, seis::kSampleCount) = 30000;
            break;
        case Input::kMixedLength:
            word(traces[2].h, seis::kSampleCount) = 40;
            break;
        case Input::kZeroInterval:
            word(traces[0].h, seis::kSampleInterval) = 0;
            break;
        case Input::kDescending:
            word(traces[0].h, seis::kCdp) = 2;
            word(traces[1].h, seis::kCdp) = 2;
            word(traces[2].h, seis::kCdp) = 1;
            break;
        case Input::kNoMultiplier:
            word(traces[3].h, seis::kHorizontalMultiplier) = 0;
            break;
        default:
            break;
    }
    kelda_test::write_traces(dir / "in.dat", traces);
    if (kind == Input::kPartialTrace) {
        std::ofstream f(dir / "in.dat", std::ios::binary | std::ios::app);
        f << "abcdefg";
    }
}

class KeldaFault : public ::testing::TestWithParam<Case> {};

TEST_P(KeldaFault, EndsWithMessageAndStatus) {
    const Case& c = GetParam();
    kelda_test::ScratchDir dir;
    make_input(dir, c.input);
    const auto size_before =
        c.input == Input::kNone ? 0 : std::filesystem::file_size(dir / "in.dat");
    // An earlier scan file under the output's name.
    const std::string old_output = "an earlier scan file\n";
    testsupport::write_file(dir / "out.dat", old_output);
    auto r = kelda_test::run_kelda(dir, c.answers);
    EXPECT_EQ(r.status, c.status) << r.screen;
    if (*c.message != '\0') {
        EXPECT_NE(r.screen.find(c.message), std::string::npos) << r.screen;
    } else {
        EXPECT_EQ(r.screen.find("ERROR"), std::string::npos) << r.screen;
    }
    // Nothing half-done is left: the earlier output as it was, no other file
    // in the folder, the input untouched.
    EXPECT_EQ(testsupport::read_file(dir / "out.dat"), old_output);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::vector<std::string> want = c.input == Input::kNone
                                              ? std::vector<std::string>{"out.dat"}
                                              : std::vector<std::string>{"in.dat", "out.dat"};
    EXPECT_EQ(names, want);
    if (c.input != Input::kNone) {
        EXPECT_EQ(std::filesystem::file_size(dir / "in.dat"), size_before);
    }
    EXPECT_EQ(r.screen.find("Execution time"), std::string::npos);
}

// Answers up to the velocities with every default taken.
#define DEFAULTS "in.dat\nout.dat\n\n\n\n\n\n\n"

INSTANTIATE_TEST_SUITE_P(
    Cases, KeldaFault,
    ::testing::Values(
        Case{"NoAnswers", Input::kGood, "", "", 0},
        Case{"EmptyInputName", Input::kGood, "\n", "", 0},
        Case{"EmptyOutputName", Input::kGood, "in.dat\n\n", "", 0},
        Case{"NoVelocity", Input::kGood, DEFAULTS "\n", "", 0},
        Case{"MissingInput", Input::kNone, "in.dat\nout.dat\n", "ERROR: File does not exist!", 1},
        Case{"EmptyInput", Input::kEmpty, "in.dat\nout.dat\n", "holds no complete trace", 1},
        Case{"FloatData", Input::kFloatMark, "in.dat\nout.dat\n",
             "\a\nERROR! Input data in.dat is NOT integer data!", 1},
        // Six traces of 50 samples: 6 x (240 + 100) = 2040 bytes.
        Case{"ZeroSamples", Input::kZeroSamples, "in.dat\n",
             "\nERROR: Input data in.dat is 2040 bytes; word# 58 of its first trace is 0, not a "
             "sample count!",
             1},
        Case{"NegativeSamples", Input::kNegSamples, "in.dat\n",
             "word# 58 of its first trace is -5, not a sample count", 1},
        Case{"SamplesPastEnd", Input::kSamplesPastEnd, "in.dat\n",
             "in.dat is 2040 bytes; its traces are 60240 bytes (30000 samples, word# 58 of its "
             "first "
             "trace): the file ends inside its first trace",
             1},
        Case{"PartialTrace", Input::kPartialTrace, "in.dat\n",
             "in.dat is 2047 bytes; its traces are 340 bytes (50 samples, word# 58 of its first "
             "trace): not a whole number of traces, 6 whole traces then 7 bytes from byte 2040",
             1},
        Case{"MixedLength", Input::kMixedLength, "in.dat\n",
             "in.dat is 2040 bytes; its traces are 340 bytes (50 samples, word# 58 of its first "
             "trace): trace 3 (at byte 680) says 40 samples",
             1},
        Case{"ZeroInterval", Input::kZeroInterval, "in.dat\n", "word# 59 (sample interval) = 0", 1},
        Case{"Descending", Input::kDescending, "in.dat\n", "increasing CDP order", 1},
        Case{"NoMultiplier", Input::kNoMultiplier, "in.dat\n", "trace# 4 has no offset multiplier",
             1},
        Case{"OutputNotCreated", Input::kGood, "in.dat\nno/such/folder/out.dat\n",
             "Cannot create output file no/such/folder/out.dat", 1},
        Case{"OutputIsInput", Input::kGood, "in.dat\n./in.dat\n", "is the input file", 1},
        Case{"FirstCdpOutside", Input::kGood, "in.dat\nout.dat\n7\n",
             "CDP-group#1 starts at CDP 7, outside the input data (CDP 1 to 3)", 1},
        Case{"LastBelowFirst", Input::kGood, "in.dat\nout.dat\n2\n1\n",
             "\nERROR: last CDP must be > first CDP!", 1},
        Case{"NoGroup", Input::kGood, "in.dat\nout.dat\n\n\n0\n", "at least 1", 1},
        Case{"SecondGroupOutside", Input::kGood, "in.dat\nout.dat\n1\n1\n2\n5\n",
             "CDP-group#2 starts at CDP 6", 1},
        Case{"NotAnInteger", Input::kGood, "in.dat\nout.dat\nabc\n", "\"abc\" is not an integer",
             1},
        Case{"ZeroRecordLength", Input::kGood, "in.dat\nout.dat\n\n\n\n0\n", "Record length 0 ms",
             1},
        Case{"RatioNotANumber", Input::kGood, "in.dat\nout.dat\n\n\n\n\nhalf\n",
             "\"half\" is not a number", 1},
        Case{"VelocityZero", Input::kGood, DEFAULTS "2000\n0\n", "Velocity 0 must be > 0", 1},
        Case{"VelocityNegative", Input::kGood, DEFAULTS "-5\n", "Velocity -5 must be > 0", 1},
        Case{"VelocityBelowOne", Input::kGood, DEFAULTS "0.5\n", "Velocity 0.5 must be > 0", 1},
        Case{"VelocityTooLarge", Input::kGood, DEFAULTS "40000\n", "Velocity 40000 is too large",
             1}),
    [](const ::testing::TestParamInfo<Case>& param_info) {
        return std::string(param_info.param.name);
    });

// Names no result may be renamed over are refused before the dialogue goes
// on: a symbolic link (its target untouched, the link kept), a folder, and
// an input that is a named pipe is refused at once instead of waiting for a
// writer.
TEST(KeldaNames, LinksFoldersAndPipesRefusedAtOnce) {
    kelda_test::ScratchDir dir;
    make_input(dir, Input::kGood);
    testsupport::write_file(dir / "target.dat", "kept\n");
    std::filesystem::create_symlink("target.dat", dir / "link.dat");
    std::filesystem::create_directory(dir / "sub");
    ASSERT_EQ(::mkfifo((dir / "pipe.dat").c_str(), 0600), 0);
    struct NameCase {
        const char* answers;
        const char* message;
    };
    const NameCase cases[] = {
        {"in.dat\nlink.dat\n", "\nERROR: Cannot create output file link.dat ("},
        {"in.dat\nsub\n", "\nERROR: Cannot create output file sub ("},
        {"pipe.dat\n", "\nERROR: Input data pipe.dat is not a plain file!"},
    };
    for (const NameCase& c : cases) {
        auto r = kelda_test::run_kelda(dir, c.answers);
        EXPECT_EQ(r.status, 1) << c.answers;
        EXPECT_NE(r.screen.find(c.message), std::string::npos) << r.screen;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.dat"));
    EXPECT_EQ(testsupport::read_file(dir / "target.dat"), "kept\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "sub"));
}

}  // namespace
