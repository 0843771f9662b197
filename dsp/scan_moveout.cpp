#include "dsp/scan_moveout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "common/convert.h"
#include "dsp/moveout_lanes.h"

namespace seis::scan {

float limit_stretch_ratio(float ratio) {
    if (!(ratio >= kMinStretchRatio)) return kMinStretchRatio;  // also catches NaN
    if (ratio > kMaxStretchRatio) return kMaxStretchRatio;
    return ratio;
}

float mute_factor(float ratio) {
    float r = limit_stretch_ratio(ratio);
    return r / std::sqrt(1.0f - r * r);
}

float sample_interval_seconds(int16_t microseconds) {
    return static_cast<float>(microseconds * 0.000001);
}

float zero_time_moveout(int16_t offset, int16_t multiplier, float dt, int velocity) {
    return std::fabs(static_cast<float>(offset) / static_cast<float>(multiplier)) / dt /
           static_cast<float>(velocity);
}

MoveoutPlaces moveout_places(float g, int msam, int n, float factor) {
    MoveoutPlaces p;
    const float g2 = g * g;

    int m = seis::trunc32(factor * g);
    m = std::clamp(m, 0, n);

    const float radicand = static_cast<float>(static_cast<int32_t>(msam) * msam) - g2;
    int e = radicand < 0.0f ? 0 : seis::trunc32(std::sqrt(radicand));
    e = std::clamp(e, 0, n);

    p.m = m;
    p.e = e;
    p.j.resize(static_cast<size_t>(std::max(e - m, 0)));
    p.frac.resize(p.j.size());
    if (lanes::have_wide())
        lanes::places_wide(p, g2);
    else
        lanes::places_plain(p, g2, m);
    return p;
}

namespace lanes {

void places_plain(MoveoutPlaces& p, float g2, int from) {
    for (int i = from; i < p.e; ++i) {
        const float tau = std::sqrt(static_cast<float>(static_cast<int32_t>(i) * i) + g2);
        const int j = seis::trunc32(tau);
        p.j[static_cast<size_t>(i - p.m)] = j;
        p.frac[static_cast<size_t>(i - p.m)] = tau - static_cast<float>(j);
    }
}

// Eight samples at a time: i * i as a 32-bit integer (i is below 32768),
// converted, g^2 added and the square root taken, each correctly rounded as
// in the plain loop; tau lies from 0 to about msam, so the truncating
// conversion is trunc32's and j converts back exactly.
__attribute__((target("avx2"))) void places_wide(MoveoutPlaces& p, float g2) {
    const __m256 g2s = _mm256_set1_ps(g2);
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int i = p.m;
    for (; i + 8 <= p.e; i += 8) {
        const __m256i ii = _mm256_add_epi32(_mm256_set1_epi32(i), step);
        const __m256 tau =
            _mm256_sqrt_ps(_mm256_add_ps(_mm256_cvtepi32_ps(_mm256_mullo_epi32(ii, ii)), g2s));
        const __m256i j = _mm256_cvttps_epi32(tau);
        const size_t at = static_cast<size_t>(i - p.m);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.j.data() + at), j);
        _mm256_storeu_ps(p.frac.data() + at, _mm256_sub_ps(tau, _mm256_cvtepi32_ps(j)));
    }
    _mm256_zeroupper();
    places_plain(p, g2, i);
}

}  // namespace lanes

namespace lanes {

bool have_wide() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

namespace {

// Output samples k from `from` to count - 1 one at a time: unchecked while
// j + 1 lies below msam, then with the input taken as 0 past its end.
void moveout_rest(std::span<const int16_t> amp, float* o, const MoveoutPlaces& p, int from) {
    const int msam = static_cast<int>(amp.size());
    auto sample = [&](int j) -> int { return j < msam ? amp[static_cast<size_t>(j)] : 0; };
    const int count = p.e - p.m;
    const int32_t* jj = p.j.data();
    const float* fr = p.frac.data();
    // Every j but possibly the last few lies below msam - 1: the samples are
    // read unchecked up to there.
    int k = from;
    for (; k < count && jj[k] + 1 < msam; ++k) {
        const int a0 = amp[static_cast<size_t>(jj[k])];
        const int a1 = amp[static_cast<size_t>(jj[k] + 1)];
        o[k] = static_cast<float>(a1 - a0) * fr[k] + static_cast<float>(a0);
    }
    for (; k < count; ++k) {
        const int a0 = sample(jj[k]);
        const int a1 = sample(jj[k] + 1);
        o[k] = static_cast<float>(a1 - a0) * fr[k] + static_cast<float>(a0);
    }
}

}  // namespace

void apply_moveout_plain(std::span<const int16_t> amp, std::span<float> out,
                         const MoveoutPlaces& p) {
    std::fill(out.begin(), out.begin() + p.m, 0.0f);
    moveout_rest(amp, out.data() + p.m, p, 0);
    std::fill(out.begin() + std::max(p.m, p.e), out.end(), 0.0f);
}

__attribute__((target("avx2"))) void apply_moveout_wide(std::span<const int16_t> amp,
                                                        std::span<float> out,
                                                        const MoveoutPlaces& p) {
    const int msam = static_cast<int>(amp.size());
    std::fill(out.begin(), out.begin() + p.m, 0.0f);
    const int count = p.e - p.m;
    float* o = out.data() + p.m;
    int k = 0;
    __m256 u;
    for (; k + 8 <= count && moved_out8(amp.data(), msam, p.j.data() + k, p.frac.data() + k, u);
         k += 8)
        _mm256_storeu_ps(o + k, u);
    _mm256_zeroupper();  // before plain code, as in SemblanceSums
    moveout_rest(amp, o, p, k);
    std::fill(out.begin() + std::max(p.m, p.e), out.end(), 0.0f);
}

}  // namespace lanes

void apply_moveout(std::span<const int16_t> amp, std::span<float> out, const MoveoutPlaces& p) {
    if (lanes::have_wide())
        lanes::apply_moveout_wide(amp, out, p);
    else
        lanes::apply_moveout_plain(amp, out, p);
}

void moveout_trace(std::span<const int16_t> amp, std::span<float> out, int16_t offset,
                   int16_t multiplier, float dt, int velocity, float factor) {
    const float g = zero_time_moveout(offset, multiplier, dt, velocity);
    apply_moveout(
        amp, out,
        moveout_places(g, static_cast<int>(amp.size()), static_cast<int>(out.size()), factor));
}

namespace {

uint32_t key_of(float g) {
    uint32_t key;
    std::memcpy(&key, &g, sizeof key);
    return key;
}

}  // namespace

std::shared_ptr<const MoveoutPlaces> MoveoutCache::find(float g) const {
    auto it = kept_.find(key_of(g));
    return it == kept_.end() ? nullptr : it->second;
}

std::shared_ptr<const MoveoutPlaces> MoveoutCache::keep(float g, MoveoutPlaces p) {
    const size_t size = p.j.size() * (sizeof(int32_t) + sizeof(float)) + sizeof p;
    auto kept = std::make_shared<const MoveoutPlaces>(std::move(p));
    // At most 64 MB of places.
    if (bytes_ + size > (size_t{64} << 20)) return kept;
    bytes_ += size;
    kept_.emplace(key_of(g), kept);
    return kept;
}

const MoveoutPlaces& MoveoutCache::places(float g) {
    spare_ = find(g);
    if (!spare_) spare_ = keep(g, work_out(g));
    return *spare_;
}

namespace lanes {

void truncate_samples_plain(std::span<const float> values, std::span<int16_t> out) {
    // Moveout values lie between two input samples, so they are in range; the
    // limits only guard the conversion.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] =
            static_cast<int16_t>(static_cast<int32_t>(std::clamp(values[i], -32768.0f, 32767.0f)));
}

// Sixteen samples at a time: std::clamp's max(v, lo) is maxps(lo, v) and its
// min(x, hi) minps(hi, x), a value that is not a number passing both as in
// the plain loop; the conversion truncates; the 16-bit word is the low half
// of the 32-bit result, as the plain cast takes it.
namespace {
__attribute__((target("avx2"))) inline __m256i words(const float* v) {
    const __m256 lo = _mm256_set1_ps(-32768.0f), hi = _mm256_set1_ps(32767.0f);
    const __m256 x = _mm256_min_ps(hi, _mm256_max_ps(lo, _mm256_loadu_ps(v)));
    return _mm256_and_si256(_mm256_cvttps_epi32(x), _mm256_set1_epi32(0xffff));
}
}  // namespace

__attribute__((target("avx2"))) void truncate_samples_wide(std::span<const float> values,
                                                           std::span<int16_t> out) {
    size_t i = 0;
    for (; i + 16 <= out.size(); i += 16) {
        // packus takes 0 .. 65535 as it is and interleaves the halves by
        // 128-bit lane; the permutation puts them back in order.
        const __m256i packed =
            _mm256_packus_epi32(words(values.data() + i), words(values.data() + i + 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.data() + i),
                            _mm256_permute4x64_epi64(packed, 0xd8));
    }
    _mm256_zeroupper();
    truncate_samples_plain(values.subspan(i, out.size() - i), out.subspan(i));
}

}  // namespace lanes

void truncate_samples(std::span<const float> values, std::span<int16_t> out) {
    if (lanes::have_wide())
        lanes::truncate_samples_wide(values, out);
    else
        lanes::truncate_samples_plain(values, out);
}

}  // namespace seis::scan
