// Post-stack time migration of a zero-offset section, and the velocity
// conversions it needs.
//
// A section is ntr traces of nt samples, trace i at data[i * nt], samples
// spaced dt seconds, traces dx length units apart.  Velocities are in length
// units per second and are the velocities of the medium: a zero-offset time t
// is the two-way time, so an event at horizontal distance h from a point
// diffractor at two-way time tau arrives at sqrt(tau^2 + 4 h^2 / v^2).
//
// Both methods give, for a given input, the same bits with any number of
// threads: the work is split by output trace (Kirchhoff) or by wavenumber and
// frequency (phase shift), and every sum is taken by one thread in a fixed
// order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace seis {

// ---------------------------------------------------------------- velocities

// Dix: the interval velocity of every sample from the RMS velocity of every
// sample (both on the same time grid from time 0): vint[0] = vrms[0] and
// vint[k]^2 = k vrms[k]^2 - (k - 1) vrms[k-1]^2.  Returns the index of the
// first sample whose squared interval velocity is not positive (the RMS
// function falls too fast to come from any medium), or vrms.size() when all
// are good; vint is filled up to that sample.
size_t interval_from_rms(std::span<const float> vrms, std::span<float> vint);

// The inverse: vrms[k]^2 = ((k - 1) vrms[k-1]^2 + vint[k]^2) / k, vrms[0] =
// vint[0].
void rms_from_interval(std::span<const float> vint, std::span<float> vrms);

// ---------------------------------------------------------------- transform

// Complex transform, single precision, in place, of an even length whose
// other factors are 2, 3 and 5 (mixed radix, so that a section pads to the
// next such length, e.g. 2,160, rather than to the next power of two, 4,096).
// forward: X[m] = sum x[n] exp(-2 pi i m n / N); inverse: the same with +i
// and no 1/N.  re and im are separate arrays of size() values.
class Transform {
  public:
    // A transform of transform_size_at_least(n) points.
    explicit Transform(size_t n);
    size_t size() const { return n_; }
    void forward(float* re, float* im) const;
    void inverse(float* re, float* im) const;

  private:
    void pass(const float* ir, const float* ii, size_t stride, float* orr, float* oi, size_t n,
              size_t level) const;
    size_t n_;
    std::vector<size_t> factors_;   // 4, 2, 3 or 5, their product n_
    std::vector<float> cos_, sin_;  // exp(-2 pi i k / n), k < n
};

// Smallest even length >= n (at least 2) with no prime factor above 5.
size_t transform_size_at_least(size_t n);

// ---------------------------------------------------------------- tapers

// Cosine taper of the section's first and last `edge` traces and of the last
// `bottom` samples of every trace: the outermost trace (sample) keeps the
// weight 1 / (edge + 1), rising to 1 inside.
void taper_section(std::span<float> data, size_t ntr, size_t nt, size_t edge, size_t bottom);

// ---------------------------------------------------------------- work

// What a migration did, for the listing: where the time goes.  Phase shift:
// its transform lengths, the wavefield updates (one complex multiply and
// add per live frequency, wavenumber and output sample) and the multipliers
// made (a square root, cosine and sine each, shared by +k and -k).
// Kirchhoff: the terms summed (one per output sample and input trace inside
// the aperture and the dip limit).
struct MigrationWork {
    size_t time_points = 0, trace_points = 0;
    uint64_t updates = 0, multipliers = 0;
    uint64_t terms = 0;
};

// ---------------------------------------------------------------- phase shift

struct PhaseShiftParams {
    float dt = 0.004f;         // sample interval, s
    float dx = 25.0f;          // trace spacing, length units
    float max_dip_deg = 60.f;  // largest dip migrated (propagation angle), below 90
    unsigned threads = 1;
};

// Phase-shift migration, exact for a velocity that varies with time only:
// the section is transformed to frequency and wavenumber, the wavefield is
// continued down in steps of one sample with the interval
// velocity of that sample, exp(i w dt sqrt(1 - (v k / 2w)^2)), and the image
// at each time is its sum over frequency.  Components whose propagation
// angle asin(v k / 2w) exceeds the largest dip (and evanescent ones) stop at
// the depth where they do.  The columns +k and -k share their multipliers,
// computed only where the velocity changes.  Zero padding (to transform
// lengths of factors 2, 3 and 5) keeps what the continuation moves out of
// the section from coming back into it: in time nt / cos(largest dip)
// samples, beside the section the sideways reach tan(largest dip) sum(v dt /
// 2), each plus 1/16 and 8.  vint holds the interval velocity of each of the
// nt output samples, all > 0.  out receives ntr * nt samples.
void phase_shift_migrate(std::span<const float> in, std::span<float> out, size_t ntr, size_t nt,
                         std::span<const float> vint, const PhaseShiftParams& p,
                         MigrationWork* work = nullptr);

// ---------------------------------------------------------------- Kirchhoff

struct KirchhoffParams {
    float dt = 0.004f;
    float dx = 25.0f;
    float max_dip_deg = 60.f;  // largest reflector dip summed, below 90
    float aperture = 2000.f;   // largest horizontal distance from an output trace to an input one
    unsigned threads = 1;
};

// Kirchhoff time migration: output sample (x, tau) is the sum over the input
// traces within the aperture of the input at the diffraction time
// t = sqrt(tau^2 + 4 h^2 / v^2), v the RMS velocity at the output location,
// weighted by dx * (tau / t) / (v sqrt(pi t / 2)) (obliquity and spreading),
// on traces filtered first by the half derivative sqrt(w) exp(-i pi / 4) so
// that a flat event keeps its amplitude and wavelet.  Terms whose reflector
// dip asin(2 h / (v t)) exceeds the largest dip are left out.  Operator
// antialiasing: each input value is the triangle-smoothed trace, half width
// the operator's time step between neighbouring traces (4 h dx / (v^2 t)),
// interpolated linearly between the samples of the filtered trace resampled
// at dt / 2.  vrms holds ntr * nt RMS velocities,
// one per output sample, all > 0.
void kirchhoff_migrate(std::span<const float> in, std::span<float> out, size_t ntr, size_t nt,
                       std::span<const float> vrms, const KirchhoffParams& p,
                       MigrationWork* work = nullptr);

// The half-derivative filter of Kirchhoff migration on one trace (padded to
// a transform length at least twice its own), resampled at dt / 2 by the
// transform: out receives 2 * trace.size() samples.
void half_derivative_2x(std::span<const float> trace, float dt, std::span<float> out);

}  // namespace seis
