// Single-precision complex numbers for the frequency-domain filter.
//
// Two floats, re then im.  Every operator returns a new value and leaves its
// operands unchanged; mixed operations take a 16-bit integer, a float or a
// double on either side.  Results are stored in single precision.
#pragma once

#include <concepts>
#include <cstdint>

class complex {
  public:
    float re = 0.0f;
    float im = 0.0f;

    complex() = default;
    complex(float r, float i) : re(r), im(i) {}

    complex& operator=(int16_t s) { return assign(s); }
    complex& operator=(float s) { return assign(s); }
    complex& operator=(double s) { return assign(s); }

  private:
    complex& assign(double s) {
        re = static_cast<float>(s);
        im = 0.0f;
        return *this;
    }
};

inline float real(complex c) {
    return c.re;
}
inline float imag(complex c) {
    return c.im;
}
inline complex conj(complex c) {
    return {c.re, -c.im};
}
float cabs(complex c);
float rabs(complex c);
complex cexp(complex c);

inline complex operator+(complex a, complex b) {
    return {a.re + b.re, a.im + b.im};
}
inline complex operator-(complex a, complex b) {
    return {a.re - b.re, a.im - b.im};
}
inline complex operator*(complex a, complex b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
complex operator/(complex a, complex b);

// Mixed forms with a real s (a 16-bit integer, a float or a double),
// evaluated in the precision of s and stored as floats.
template <class T>
concept complex_scalar =
    std::same_as<T, int16_t> || std::same_as<T, float> || std::same_as<T, double>;

template <complex_scalar T>
complex operator+(complex c, T s) {
    return {static_cast<float>(c.re + s), c.im};
}
template <complex_scalar T>
complex operator+(T s, complex c) {
    return {static_cast<float>(s + c.re), c.im};
}
template <complex_scalar T>
complex operator-(complex c, T s) {
    return {static_cast<float>(c.re - s), c.im};
}
template <complex_scalar T>
complex operator-(T s, complex c) {
    return {static_cast<float>(s - c.re), -c.im};
}
template <complex_scalar T>
complex operator*(complex c, T s) {
    return {static_cast<float>(c.re * s), static_cast<float>(c.im * s)};
}
template <complex_scalar T>
complex operator*(T s, complex c) {
    return {static_cast<float>(s * c.re), static_cast<float>(s * c.im)};
}
template <complex_scalar T>
complex operator/(complex c, T s) {
    return {static_cast<float>(c.re / s), static_cast<float>(c.im / s)};
}
template <complex_scalar T>
complex operator/(T s, complex c) {
    const auto k = s / (c.re * c.re + c.im * c.im);
    return {static_cast<float>(c.re * k), static_cast<float>(-c.im * k)};
}
