/*
 * Applies predictive deconvolution to a 16-bit trace: a filter designed from the trace's own
 * autocorrelation predicts each sample from ones at least alpha earlier, and what it could not
 * predict is kept. decon_trace() runs the steps in a fixed order: autocorrelation, prediction
 * distance, levinson() for the filter, prediction_error() to apply it. The steps share the lags in
 * out.r, which are computed as they are needed. The trace is overwritten only after the last step,
 * so an early return leaves it unchanged.
 */
#include "dsp/decon.h"

#include <algorithm>
#include <cmath>

#include "common/convert.h"

namespace seis {

// The index i stays inside the window, but i + j may run on to the end of the trace. For x = 1, 2,
// 3, 4 and a window of the first 3 samples, lag 1 is 2 + 6 + 12 = 20. r must already hold `to`
// entries.
void autocorrelation(std::span<const int16_t> x, int ws, int w, int from, int to,
                     std::span<float> r) {
    const int n = static_cast<int>(x.size());
    for (int j = from; j < to; ++j) {
        float sum = 0.0f;
        for (int i = std::max(ws, 0); i < ws + w && i + j < n; ++i)
            sum += static_cast<float>(x[static_cast<size_t>(i)]) *
                   static_cast<float>(x[static_cast<size_t>(i + j)]);
        r[static_cast<size_t>(j)] = sum;
    }
}

// Mode 0 gives the lag that ends the first negative run, mode 2 the lag after the first negative
// one; any other mode is itself the distance. For r = 9, 4, -1, -3, 2 they give 4 and 3. -1 means
// no such lag was found.
int prediction_distance(std::span<const float> r, int lags, int mode) {
    if (mode != 0 && mode != 2) return mode;
    int lag = 1;
    while (lag < lags && !(r[static_cast<size_t>(lag)] < 0.0f)) ++lag;
    if (lag >= lags) return -1;
    if (mode == 2) return lag + 1;
    while (lag < lags && r[static_cast<size_t>(lag)] < 0.0f) ++lag;
    return lag < lags ? lag : -1;
}

// Solves for a where the sum over j of r[|i - j|] * a[j] equals g[i], adding one coefficient at a
// time. b is the matching prediction-error filter and v its error energy. With r = 2, 1 and g = 1,
// 0, a goes from 0.5 to 2/3, -1/3. After false, a may hold a partial result.
bool levinson(int length, std::span<float> a, std::span<const float> r, std::span<const float> g) {
    if (length <= 0) return true;
    if (r[0] == 0.0f) return false;
    const auto at = [](int i) { return static_cast<size_t>(i); };
    std::vector<float> b(at(length), 0.0f), update(at(length), 0.0f);
    b[0] = 1.0f;
    float v = r[0];
    a[0] = g[0] / r[0];
    for (int l = 1; l < length; ++l) {
        float d = 0.0f;
        for (int i = 0; i < l; ++i) d += b[at(i)] * r[at(l - i)];
        const float c = -d / v;
        // Kept apart from b because b[j] and b[l - j] each need the other's old value.
        for (int j = 1; j < l; ++j) update[at(j)] = b[at(j)] + c * b[at(l - j)];
        for (int j = 1; j < l; ++j) b[at(j)] = update[at(j)];
        b[at(l)] = c;
        v = v + c * d;
        if (v == 0.0f || !std::isfinite(v)) return false;
        float e = 0.0f;
        for (int i = 0; i < l; ++i) e += a[at(i)] * r[at(l - i)];
        a[at(l)] = (g[at(l)] - e) / v;
        for (int j = 0; j < l; ++j) a[at(j)] = a[at(j)] + a[at(l)] * b[at(l - j)];
    }
    for (int j = 0; j < length; ++j)
        if (!std::isfinite(a[at(j)])) return false;
    return true;
}

// Multiplies the matrix that levinson() solves by a, so a good solution gives back g to within
// rounding.
std::vector<float> toeplitz_product(int length, std::span<const float> a,
                                    std::span<const float> r) {
    std::vector<float> t(static_cast<size_t>(std::max(length, 0)), 0.0f);
    for (int i = 0; i < length; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < length; ++j)
            sum += r[static_cast<size_t>(std::abs(i - j))] * a[static_cast<size_t>(j)];
        t[static_cast<size_t>(i)] = sum;
    }
    return t;
}

std::vector<float> prediction_error(std::span<const int16_t> x, std::span<const float> a,
                                    int length, int alpha) {
    const int n = static_cast<int>(x.size());
    // The copy keeps the first alpha samples as they are, since they have nothing to be predicted
    // from.
    std::vector<float> y(x.begin(), x.end());
    for (int m = std::max(alpha, 0); m < n; ++m) {
        float sum = 0.0f;
        // With alpha 2 and length 3, sample 3 is predicted from samples 1 and 0 only, as k stops
        // where the trace begins.
        for (int k = 0; k < length && k <= m - alpha; ++k)
            sum += a[static_cast<size_t>(k)] *
                   static_cast<float>(x[static_cast<size_t>(m - alpha - k)]);
        y[static_cast<size_t>(m)] = static_cast<float>(x[static_cast<size_t>(m)]) - sum;
    }
    return y;
}

DeconTrace decon_trace(std::span<int16_t> x, const DeconDesign& d) {
    DeconTrace out;
    const int w = std::max(d.w, 0);
    out.r.assign(static_cast<size_t>(d.all_lags ? w : std::min(w, 1)), 0.0f);
    if (w == 0) return out;
    // Lag 0 with its white noise, then the other lags as far as asked: every
    // lag is its own sum, so computing fewer changes none of them.
    autocorrelation(x, d.ws, w, 0, 1, out.r);
    out.r[0] = static_cast<float>(out.r[0] * (d.white + 1.0));
    // Taken after the white noise, so lag 0 ends at about 256; compute_to() gives the later lags
    // the same factor, since mixed scales would change the filter.
    const float scale = d.scale && out.r[0] != 0.0f ? 256.0f / out.r[0] : 1.0f;
    if (d.scale) out.r[0] *= scale;
    int computed = 1;
    const auto compute_to = [&](int to) {
        if (to <= computed) return;
        if (static_cast<int>(out.r.size()) < to) out.r.resize(static_cast<size_t>(to), 0.0f);
        autocorrelation(x, d.ws, w, computed, to, out.r);
        if (d.scale)
            for (int j = computed; j < to; ++j) out.r[static_cast<size_t>(j)] *= scale;
        computed = to;
    };
    if (d.all_lags) compute_to(w);
    // A window of zeros leaves here, before anything divides by lag 0.
    if (out.r[0] == 0.0f) return out;

    // The crossing is looked for lag by lag from 1 up: a search over the lags
    // computed so far finds the same lag as one over the whole window.
    for (int have = std::min(w, 64);; have = std::min(w, have * 2)) {
        compute_to(have);
        out.alpha = prediction_distance(out.r, have, d.mode);
        // For w = 200 the search covers 64, 128 and then 200 lags.
        if (out.alpha >= 0 || have >= w) break;
    }
    if (out.alpha < 0) {
        out.status = DeconStatus::kNoCrossing;
        out.alpha = 0;
        return out;
    }
    // The lags the right-hand side reaches, beyond the window too: the same
    // sum, the window against the later samples of the trace.
    const int lags = out.alpha + d.length;
    compute_to(lags);
    if (static_cast<int>(out.r.size()) < lags) out.r.resize(static_cast<size_t>(lags), 0.0f);
    out.a.assign(static_cast<size_t>(std::max(d.length, 0)), 0.0f);
    // A view into out.r, which must not be resized while g is in use.
    const std::span<const float> g(out.r.data() + out.alpha,
                                   static_cast<size_t>(std::max(d.length, 0)));
    if (!levinson(d.length, out.a, out.r, g)) {
        out.status = DeconStatus::kSingular;
        return out;
    }
    const std::vector<float> y = prediction_error(x, out.a, d.length, out.alpha);
    // prediction_error() has finished reading x by now, so it can be overwritten.
    for (size_t n = static_cast<size_t>(out.alpha); n < x.size(); ++n)
        x[n] = seis::clamp16(seis::trunc32(y[n]));
    out.status = DeconStatus::kDone;
    return out;
}

}  // namespace seis
