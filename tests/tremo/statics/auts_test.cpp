// The surface-consistent decomposition and the table blocks.
#include "tremo/statics/auts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<int16_t>>;

// Captures what list_auts_blocks prints by giving it a stream that writes to memory instead of a
// file.
std::string blocks(int16_t min_shot, const std::vector<float>& shots, int16_t min_rece,
                   const std::vector<float>& reces) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&text, &size);
    list_auts_blocks(f, min_shot, shots, min_rece, reces);
    // The stream must be closed before text and size are read, since closing flushes it and
    // settles both. The buffer then belongs to the caller, hence the free after the copy.
    std::fclose(f);
    std::string s(text, size);
    std::free(text);
    return s;
}

TEST(AutsTable, BlocksOfSixEntriesAfterAnEmptyLine) {
    // Receivers are printed first although they are passed last. Eight of them split into lines of
    // six and two, numbered on from 101, and 1.2 and 0.4 print as 1 and 0.
    const std::string expected =
        "\n"
        "\nRECE     101   -2    102    0    103    1    104    3    105   -1    106    0"
        "\nRECE     107    2    108    0\n"
        "\nSHOT       1    1      2   -3      3    0\n";
    EXPECT_EQ(
        blocks(1, {1.2f, -3.0f, 0.4f}, 101, {-2.0f, 0.0f, 1.0f, 3.0f, -1.0f, 0.0f, 2.0f, 0.0f}),
        expected);
}

TEST(AutsTable, HalvesRoundAwayFromZero) {
    EXPECT_EQ(blocks(7, {-2.5f, 2.5f, 0.49f}, 1, {-0.5f}),
              "\n\nRECE       1   -1\n\nSHOT       7   -3      8    3      9    0\n");
}

TEST(AutsPass, OnePassMeansOfSourceShiftsThenOfReceiverResiduals) {
    // Source 0: shifts 2 (receiver 0) and 4 (receiver 1); source 1: 1 (receiver 1).
    const Rows xcor{{2, 4}, {1}};
    const Rows rece{{0, 1}, {1}};
    const std::vector<int16_t> nrece{1, 2, 0};
    // The receiver statics must start at zero because the first pass already subtracts them from
    // the shifts; the source statics are simply overwritten.
    std::vector<float> shot(2), rec(3, 0.0f);
    auts_pass(xcor, rece, nrece, shot, rec);
    EXPECT_FLOAT_EQ(shot[0], 3.0f);
    EXPECT_FLOAT_EQ(shot[1], 1.0f);
    // Receiver 0: 2 - 3; receiver 1: ((4 - 3) + (1 - 1)) / 2; receiver 2 unmeasured.
    EXPECT_FLOAT_EQ(rec[0], -1.0f);
    EXPECT_FLOAT_EQ(rec[1], 0.5f);
    EXPECT_FLOAT_EQ(rec[2], 0.0f);
    // A second pass uses those receiver statics.
    auts_pass(xcor, rece, nrece, shot, rec);
    EXPECT_FLOAT_EQ(shot[0], ((2 + 1.0f) + (4 - 0.5f)) / 2);  // 3.25
    EXPECT_FLOAT_EQ(shot[1], 1 - 0.5f);
    EXPECT_FLOAT_EQ(rec[0], 2 - 3.25f);
    EXPECT_FLOAT_EQ(rec[1], ((4 - 3.25f) + (1 - 0.5f)) / 2);
}

TEST(AutsPass, SourceWithoutMeasurementsKeepsZero) {
    const Rows xcor{{}, {3}};
    const Rows rece{{}, {0}};
    // Source 0 starts at 7 so that the zero expected below proves the pass writes it rather than
    // leaving the old value.
    std::vector<float> shot{7.0f, 0.0f}, rec{0.0f};
    auts_pass(xcor, rece, {1}, shot, rec);
    EXPECT_EQ(shot[0], 0.0f);
    EXPECT_EQ(shot[1], 3.0f);
    EXPECT_EQ(rec[0], 0.0f);
}

TEST(AutsPass, ExactSurfaceConsistentShiftsAreReproduced) {
    // Shifts s_i + r_j on a full grid converge to a split of a constant.
    const float s[] = {2, -1, 0}, r[] = {1, -2, 3, 0};
    Rows xcor(3), rece(3);
    std::vector<int16_t> nrece(4, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            xcor[static_cast<size_t>(i)].push_back(static_cast<int16_t>(s[i] + r[j]));
            rece[static_cast<size_t>(i)].push_back(static_cast<int16_t>(j));
        }
    std::vector<float> shot(3), rec(4, 0.0f);
    // One pass is enough on a full grid. The mean of r is 0.5, so the sources become 2.5, -0.5 and
    // 0.5, the receivers become r - 0.5, and the halves cancel in each sum.
    auts_pass(xcor, rece, nrece, shot, rec);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(shot[static_cast<size_t>(i)] + rec[static_cast<size_t>(j)], s[i] + r[j],
                        1e-5);
}

}  // namespace
