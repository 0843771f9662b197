// Faults of the input, the answers and the output: a clear message, exit
// status 1 and no output file left behind.  Quiet ends of the dialogue exit
// with status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support.h"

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
    auto r = kelda_test::run_kelda(dir, c.answers);
    EXPECT_EQ(r.status, c.status) << r.screen;
    if (*c.message != '\0') {
        EXPECT_NE(r.screen.find(c.message), std::string::npos) << r.screen;
    } else {
        EXPECT_EQ(r.screen.find("ERROR"), std::string::npos) << r.screen;
    }
    // Nothing half-done is left: no output file, the input untouched.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.dat"));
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
        Case{"ZeroSamples", Input::kZeroSamples, "in.dat\n", "word# 58 (samples per trace) = 0", 1},
        Case{"NegativeSamples", Input::kNegSamples, "in.dat\n", "word# 58 (samples per trace) = -5",
             1},
        Case{"SamplesPastEnd", Input::kSamplesPastEnd, "in.dat\n", "longer than the file", 1},
        Case{"PartialTrace", Input::kPartialTrace, "in.dat\n", "ends inside a trace", 1},
        Case{"MixedLength", Input::kMixedLength, "in.dat\n", "trace# 3 has 40 samples", 1},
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
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A full device behind the output name: the write fails, the program says so
// and removes nothing that is not a plain file of its own.
TEST(KeldaWrite, FullDevice) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    kelda_test::ScratchDir dir;
    make_input(dir, Input::kGood);
    std::filesystem::create_symlink("/dev/full", dir / "full.dat");
    auto r = kelda_test::run_kelda(dir, "in.dat\nfull.dat\n\n\n\n\n\n\n2000\n\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.screen.find("\nERROR: Cannot write the output data!"), std::string::npos)
        << r.screen;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "full.dat"));
    EXPECT_EQ(r.screen.find("Execution time"), std::string::npos);
}

}  // namespace
