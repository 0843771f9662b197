#include "common/trace_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace seis {
namespace {

// A scratch folder removed with its files.
struct Scratch {
    std::string dir;
    Scratch() {
        char t[] = "/tmp/trace-io-XXXXXX";
        dir = ::mkdtemp(t);
    }
    ~Scratch() { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string file(const std::string& name) const { return dir + "/" + name; }
};

void put_bytes(const std::string& path, const std::vector<unsigned char>& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
    std::fclose(f);
}

std::vector<unsigned char> get_bytes(const std::string& path) {
    std::vector<unsigned char> b;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return b;
}

// Traces of 4 samples (248 bytes each), laid out byte by byte: word# 58 = 4,
// word# 12 = 100 + k, samples 10k + i + 1 and the last one -1 - k; every
// other word 0.
std::vector<unsigned char> four_sample_traces(int count) {
    std::vector<unsigned char> b;
    for (int k = 0; k < count; ++k) {
        std::vector<unsigned char> t(248, 0);
        t[2 * 57] = 4;                                    // word# 58, low byte
        t[2 * 11] = static_cast<unsigned char>(100 + k);  // word# 12
        for (int i = 0; i < 3; ++i) t[240 + 2 * i] = static_cast<unsigned char>(10 * k + i + 1);
        const int last = -1 - k;  // two's complement, low byte first
        t[246] = static_cast<unsigned char>(last & 0xFF);
        t[247] = 0xFF;
        b.insert(b.end(), t.begin(), t.end());
    }
    return b;
}

TEST(TraceFile, ReadsTracesByIndexOneOrMany) {
    Scratch s;
    put_bytes(s.file("t.dat"), four_sample_traces(3));
    TraceFile f;
    ASSERT_EQ(f.open(s.file("t.dat"), TraceFile::Mode::kRead, "t.dat"), "");
    EXPECT_EQ(f.samples(), 4);
    EXPECT_EQ(f.traces(), 3);
    EXPECT_EQ(f.trace_size(), 248);

    Header h{};
    std::vector<int16_t> x(4);
    ASSERT_EQ(f.read_trace(1, h, x), TraceIo::kOk);
    EXPECT_EQ(word(h, kCdp), 101);
    EXPECT_EQ(word(h, kSampleCount), 4);
    EXPECT_EQ(x, (std::vector<int16_t>{11, 12, 13, -2}));
    int16_t w = 0;
    ASSERT_EQ(f.read_word(2, kCdp, w), TraceIo::kOk);
    EXPECT_EQ(w, 102);
    ASSERT_EQ(f.read_samples(0, x), TraceIo::kOk);
    EXPECT_EQ(x, (std::vector<int16_t>{1, 2, 3, -1}));

    // Room for five traces from trace 1: the two that are there.
    std::vector<int16_t> batch(5 * 124, 7);
    ASSERT_EQ(f.read_traces(1, batch), 2);
    EXPECT_EQ(batch[11], 101);
    EXPECT_EQ(batch[124 + 11], 102);
    EXPECT_EQ(batch[124 + 120], 21);
    EXPECT_EQ(batch[124 + 123], -3);
    EXPECT_EQ(batch[2 * 124], 7);  // untouched beyond what was read

    EXPECT_EQ(f.read_trace(3, h, x), TraceIo::kEnd);
    EXPECT_EQ(f.read_trace(-1, h, x), TraceIo::kEnd);
    EXPECT_EQ(f.read_traces(3, batch), 0);
}

TEST(TraceFile, WritesTracesInPlace) {
    Scratch s;
    put_bytes(s.file("t.dat"), four_sample_traces(3));
    std::vector<unsigned char> expect = four_sample_traces(3);
    {
        TraceFile f;
        ASSERT_EQ(f.open(s.file("t.dat"), TraceFile::Mode::kReadWrite, "t.dat"), "");
        Header h{};
        word(h, kSampleCount) = 4;
        word(h, kLowCut) = 0x0102;
        const std::vector<int16_t> x = {0x0304, -256, 5, 6};
        ASSERT_TRUE(f.write_trace(2, h, x));
        // Trace 2 from byte 496: word# 75 at byte 148, samples at 240.
        std::fill(expect.begin() + 496, expect.end(), 0);
        expect[496 + 114] = 4;
        expect[496 + 148] = 0x02;
        expect[496 + 149] = 0x01;
        const unsigned char samples[] = {0x04, 0x03, 0x00, 0xFF, 5, 0, 6, 0};
        std::copy(std::begin(samples), std::end(samples), expect.begin() + 496 + 240);

        ASSERT_TRUE(f.write_samples(0, std::vector<int16_t>{-1, 0, 0, 1}));
        const unsigned char first[] = {0xFF, 0xFF, 0, 0, 0, 0, 1, 0};
        std::copy(std::begin(first), std::end(first), expect.begin() + 240);

        // Two whole traces in one call: trace 1 gets word# 1 = 3 and
        // samples 9, trace 2 (as written above, read back) is rewritten.
        std::vector<int16_t> batch(2 * 124);
        ASSERT_EQ(f.read_traces(1, batch), 2);
        batch[0] = 3;
        for (int i = 0; i < 4; ++i) batch[120 + i] = 9;
        ASSERT_TRUE(f.write_traces(1, batch));
        expect[248] = 3;
        for (int i = 0; i < 4; ++i) {
            expect[248 + 240 + 2 * i] = 9;
            expect[248 + 241 + 2 * i] = 0;
        }
        EXPECT_FALSE(f.write_traces(0, std::vector<int16_t>(100)));  // not whole traces
    }
    EXPECT_EQ(get_bytes(s.file("t.dat")), expect);
}

TEST(TraceFile, RefusesWhatIsNotWholeTraces) {
    Scratch s;
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        std::string message;
    };
    std::vector<unsigned char> zero_samples = four_sample_traces(1);
    zero_samples[114] = 0;
    std::vector<unsigned char> ragged = four_sample_traces(2);
    ragged.resize(ragged.size() + 5, 0);
    const Case cases[] = {
        {"short", std::vector<unsigned char>(239, 0),
         "x is 239 bytes, less than one trace header (240 bytes)"},
        {"no samples", zero_samples,
         "x is 248 bytes; word# 58 of its first trace is 0, not a sample count"},
        {"ragged", ragged,
         "x is 501 bytes; its traces are 248 bytes (4 samples, word# 58 of its first trace): not "
         "a whole number of traces, 2 whole traces then 5 bytes from byte 496"},
    };
    for (const Case& c : cases) {
        put_bytes(s.file(c.name), c.bytes);
        TraceFile f;
        EXPECT_EQ(f.open(s.file(c.name), TraceFile::Mode::kRead, "x"), c.message) << c.name;
        EXPECT_FALSE(f.is_open()) << c.name;
    }
    // A length the caller states: the whole traces of the file, unchecked.
    TraceFile f;
    ASSERT_TRUE(f.open_as(s.file("ragged"), TraceFile::Mode::kRead, 4));
    EXPECT_EQ(f.traces(), 2);
    EXPECT_EQ(f.file_bytes(), 501);
    ASSERT_TRUE(f.open_as(s.file("ragged"), TraceFile::Mode::kRead, 0));
    EXPECT_EQ(f.traces(), 2);  // 501 / 240

    // A named pipe is refused at once, not waited for.
    ASSERT_EQ(::mkfifo(s.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(f.open(s.file("fifo"), TraceFile::Mode::kRead, "fifo"), "fifo is not a plain file");
    EXPECT_FALSE(f.open_as(s.file("fifo"), TraceFile::Mode::kRead, 4));
    EXPECT_NE(f.open(s.file("none"), TraceFile::Mode::kRead, "none").find("none cannot be opened"),
              std::string::npos);
}

TEST(CopyWholeFile, CopiesFromTheSourcePositionByEitherPath) {
    Scratch s;
    // 3 MB and a bit, every byte a function of its place.
    std::vector<unsigned char> data(3 * 1048576 + 77);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + i / 251);
    put_bytes(s.file("in"), data);

    // Between plain files, from byte 10 of the source.
    int in = ::open(s.file("in").c_str(), O_RDONLY);
    int out = ::open(s.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    ASSERT_EQ(::lseek(in, 10, SEEK_SET), 10);
    EXPECT_EQ(copy_whole_file(in, out), "");
    ::close(in);
    ::close(out);
    EXPECT_EQ(get_bytes(s.file("out")), std::vector<unsigned char>(data.begin() + 10, data.end()));

    // From a pipe, which the kernel's file copy does not take: read and write.
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    const std::vector<unsigned char> small(data.begin(), data.begin() + 5000);
    ASSERT_EQ(::write(p[1], small.data(), small.size()), static_cast<ssize_t>(small.size()));
    ::close(p[1]);
    out = ::open(s.file("out2").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(copy_whole_file(p[0], out), "");
    ::close(p[0]);
    ::close(out);
    EXPECT_EQ(get_bytes(s.file("out2")), small);

    // A destination that cannot be written is named as such.
    in = ::open(s.file("in").c_str(), O_RDONLY);
    out = ::open(s.file("out2").c_str(), O_RDONLY);
    EXPECT_EQ(copy_whole_file(in, out), "the copy cannot be written: Bad file descriptor");
    ::close(in);
    ::close(out);
}

}  // namespace
}  // namespace seis
