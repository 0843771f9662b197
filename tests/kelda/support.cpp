/*
 * Makes synthetic CDP gathers, carries them to and from trace files, and computes moveout in two
 * separate ways as a yardstick for a program's output. The samples of gathers come from signal, so
 * a test can rebuild any value from its CDP, trace and sample index. The two moveout functions
 * share no code: one works in seconds and doubles, the other in samples and floats. A ScratchDir
 * owns its folder, so it must outlive each use of its path.
 */
#include "support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace kelda_test {

namespace fs = std::filesystem;

// The amplitude stays within 900 + 400 = 1300, so the cast to int16_t cannot overflow.
int16_t signal(int cdp, int trace, int i) {
    return static_cast<int16_t>(
        std::lround(900.0 * std::sin(0.23 * i + cdp) + 400.0 * std::cos(0.05 * i + 0.3 * trace)));
}

std::vector<Trace> gathers(const std::vector<int>& cdps, int traces_per_cdp, int msam, int dt_us) {
    std::vector<Trace> out;
    for (int cdp : cdps) {
        for (int k = 0; k < traces_per_cdp; ++k) {
            Trace t;
            seis::word(t.h, seis::kRecordIndexCode) = seis::kCdpGatherData;
            seis::word(t.h, seis::kCdp) = static_cast<int16_t>(cdp);
            seis::word(t.h, seis::kTraceNumber) = static_cast<int16_t>(k + 1);
            seis::word(t.h, seis::kTraceId) = seis::kLiveTrace;
            // Fits int16_t up to k = 337 (offset 32726); larger gathers would wrap.
            seis::word(t.h, seis::kOffset) = static_cast<int16_t>(37 + 97 * k);
            seis::word(t.h, seis::kHorizontalMultiplier) = 1;
            seis::word(t.h, seis::kSampleCount) = static_cast<int16_t>(msam);
            seis::word(t.h, seis::kSampleInterval) = static_cast<int16_t>(dt_us);
            for (int i = 0; i < msam; ++i) t.s.push_back(signal(cdp, k, i));
            out.push_back(std::move(t));
        }
    }
    return out;
}

void write_traces(const fs::path& path, const std::vector<Trace>& traces) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (const Trace& t : traces) ASSERT_TRUE(seis::write_trace(f, t.h, t.s));
    // Buffered data may reach the disk only here, so a failed write can first show up in fclose.
    ASSERT_EQ(std::fclose(f), 0);
}

std::vector<Trace> read_traces(const fs::path& path) {
    std::vector<Trace> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (f == nullptr) return out;
    // 32767 is the largest count an int16_t header word can hold; each trace then keeps only its
    // own count from the front of this reused buffer.
    std::vector<int16_t> buf(32767);
    for (;;) {
        Trace t;
        seis::TraceRead r = seis::read_trace(f, t.h, buf);
        if (r == seis::TraceRead::kEnd) break;
        EXPECT_EQ(r, seis::TraceRead::kOk) << "damaged trace# " << out.size() + 1;
        if (r != seis::TraceRead::kOk) break;
        t.s.assign(buf.begin(), buf.begin() + seis::word(t.h, seis::kSampleCount));
        out.push_back(std::move(t));
    }
    std::fclose(f);
    return out;
}

std::vector<double> reference_moveout(const std::vector<int16_t>& amp, int n, double offset,
                                      double dt, double velocity, double ratio) {
    const int msam = static_cast<int>(amp.size());
    const double r = std::clamp(ratio, 0.01, 0.99);
    const double xv = std::fabs(offset) / velocity;            // seconds
    // With xv = 0.2 s and r = 0.6 this gives 0.2 x 0.6 / 0.8 = 0.15 s, where t = 0.25 s; at dt = 4
    // ms, first is floor(37.5) = 37.
    const double mute_time = xv * r / std::sqrt(1.0 - r * r);  // t0 where t0 / t = r
    const double first = std::floor(mute_time / dt);
    const double g = xv / dt;
    // Keeps the input time inside the trace: with msam = 1000 and g = 600 the end is 800, as
    // sample 800 would read at exactly 1000. A negative radicand means even t0 = 0 reads past the
    // end, so all output is 0.
    const double radicand = double(msam) * msam - g * g;
    const double end = radicand < 0 ? 0.0 : std::floor(std::sqrt(radicand));
    std::vector<double> out(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        if (i < first || i >= end) continue;
        const double t0 = i * dt;
        const double tau = std::sqrt(t0 * t0 + xv * xv) / dt;
        const int j = static_cast<int>(tau);
        const double a0 = j < msam ? amp[static_cast<size_t>(j)] : 0.0;
        const double a1 = j + 1 < msam ? amp[static_cast<size_t>(j + 1)] : 0.0;
        out[static_cast<size_t>(i)] = a0 + (a1 - a0) * (tau - j);
    }
    return out;
}

std::vector<float> per_sample_moveout(const std::vector<int16_t>& amp, int n, int16_t offset,
                                      int16_t multiplier, float dt, int velocity, float factor) {
    const int msam = static_cast<int>(amp.size());
    // g is the offset's travel time in samples. The order of the divisions is part of the result,
    // since each one rounds; multiplier, dt and velocity must not be 0.
    const float g = std::fabs(static_cast<float>(offset) / static_cast<float>(multiplier)) / dt /
                    static_cast<float>(velocity);
    const int m = std::clamp(static_cast<int>(factor * g), 0, n);
    const float radicand = static_cast<float>(msam * msam) - g * g;
    const int e = std::clamp(radicand < 0.0f ? 0 : static_cast<int>(std::sqrt(radicand)), 0, n);
    std::vector<float> out(static_cast<size_t>(n), 0.0f);
    for (int i = m; i < e; ++i) {
        const float tau = std::sqrt(static_cast<float>(i * i) + g * g);
        const int j = static_cast<int>(tau);
        const int a0 = j < msam ? amp[static_cast<size_t>(j)] : 0;
        const int a1 = j + 1 < msam ? amp[static_cast<size_t>(j + 1)] : 0;
        // The difference is taken in integers and so is exact; regrouping the float steps could
        // change the last bit.
        out[static_cast<size_t>(i)] =
            static_cast<float>(a1 - a0) * (tau - static_cast<float>(j)) + static_cast<float>(a0);
    }
    return out;
}

// The process id keeps parallel test programs apart, the serial number several folders within one
// process.
ScratchDir::ScratchDir() {
    static std::atomic<int> serial{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "kelda_test_" + std::to_string(getpid()) + "_" + std::to_string(serial++) +
                       "_" + (info ? info->name() : "x");
    // Names of parameterized tests contain slashes, which would otherwise make nested folders.
    std::replace(name.begin(), name.end(), '/', '_');
    path_ = fs::temp_directory_path() / name;
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace kelda_test
