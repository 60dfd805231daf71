#pragma once

#include "core/cpu_features.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#ifdef TARVELO_SSE2
#include <emmintrin.h>
#endif

// The planar distance of the take-off, computed here rather than by the C
// library's hypot, whose last bit differs between libraries (the GNU C
// library's and MinGW-w64's give other doubles for one pair of operands in
// a few thousand): the totals of one drawing are then the same on every
// platform, byte for byte.
//
// The method is the one of the GNU C library (2.35 on, built without fused
// multiply-add, as on x86-64), so that a Linux build's totals stay what
// they were: for operands whose squares neither overflow nor underflow,
// h = sqrt(a² + b²) with one correction step, h - ((t1 + t2) / 2h)
// (C. F. Borges, "An Improved Algorithm for hypot(a, b)"), the terms t1, t2
// taken one of two ways depending on h; the largest operands scaled down
// and the smallest up by 2^600 around it; an operand too small beside the
// other to count added as it is. Only +, -, *, / and sqrt, each rounded
// once as IEEE 754 has it, enter the result. A build that lets the compiler
// fuse a multiply and an add (-mfma, -march=native, or a processor whose
// compiler fuses by default) needs -ffp-contract=off for these sources; the
// x86-64 builds here have no fused instruction to contract to, and the
// AVX2 functions do not enable one.
//
// The SSE2 form does the common case without branches, two pairs of
// operands at once; any other operands take the scalar form.

namespace dxf {

namespace distance_detail {

constexpr double largest_unscaled = 0x1p+511;
constexpr double smallest_unscaled = 0x1p-459;
constexpr double negligible = 0x1p-54; // below this ratio the smaller one is lost
constexpr double scale = 0x1p-600;

// The corrected root of a² + b², a >= b, both in the unscaled range.
TARVELO_INLINE double corrected_root(double a, double b)
{
    const double h = std::sqrt(a * a + b * b);
    double t1 = 0.0;
    double t2 = 0.0;
    if (h <= 2.0 * b) {
        const double delta = h - b;
        t1 = a * (2.0 * delta - a);
        t2 = (delta - 2.0 * (a - b)) * delta;
    } else {
        const double delta = h - a;
        t1 = 2.0 * delta * (a - 2.0 * b);
        t2 = (4.0 * delta - b) * b + delta * delta;
    }
    return h - (t1 + t2) / (2.0 * h);
}

inline bool is_signalling_nan(double x)
{
    constexpr std::uint64_t quiet_bit = std::uint64_t{1} << 51;
    return std::isnan(x) && (std::bit_cast<std::uint64_t>(x) & quiet_bit) == 0;
}

} // namespace distance_detail

// hypot(x, y), the same double on every platform.
inline double portable_hypot(double x, double y)
{
    using namespace distance_detail;
    if (!std::isfinite(x) || !std::isfinite(y)) {
        if ((std::isinf(x) || std::isinf(y)) && !is_signalling_nan(x) && !is_signalling_nan(y))
            return std::numeric_limits<double>::infinity();
        return x + y;
    }
    x = std::fabs(x);
    y = std::fabs(y);
    const double a = x < y ? y : x;
    const double b = x < y ? x : y;
    if (a > largest_unscaled) {
        if (b <= a * negligible)
            return a + b;
        return corrected_root(a * scale, b * scale) / scale;
    }
    if (b < smallest_unscaled) {
        if (a >= b / negligible)
            return a + b;
        return corrected_root(a / scale, b / scale) * scale;
    }
    if (b <= a * negligible)
        return a + b;
    return corrected_root(a, b);
}

#ifdef TARVELO_SSE2

namespace distance_detail {

// `if_set` where the mask is set, `if_clear` elsewhere.
TARVELO_INLINE __m128d select(__m128d mask, __m128d if_set, __m128d if_clear)
{
    return _mm_or_pd(_mm_and_pd(mask, if_set), _mm_andnot_pd(mask, if_clear));
}

// portable_hypot(x, y) in each lane, for the operands of the common case:
// the bit of a lane is set in the mask returned when its result stands,
// clear for any other operands (a zero, a huge or tiny one, one too small
// beside the other to count, infinities, NaNs).
TARVELO_INLINE int corrected_roots(__m128d x, __m128d y, __m128d &result)
{
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d fx = _mm_andnot_pd(sign, x);
    const __m128d fy = _mm_andnot_pd(sign, y);
    // The larger, x < y ? y : x, and the other.
    const __m128d less = _mm_cmplt_pd(fx, fy);
    const __m128d ax = select(less, fy, fx);
    const __m128d ay = select(less, fx, fy);
    const __m128d taken = _mm_and_pd(
        _mm_and_pd(_mm_cmple_pd(ax, _mm_set1_pd(largest_unscaled)), _mm_cmpge_pd(ay, _mm_set1_pd(smallest_unscaled))),
        _mm_cmpgt_pd(ay, _mm_mul_pd(ax, _mm_set1_pd(negligible))));
    const __m128d two = _mm_set1_pd(2.0);
    const __m128d four = _mm_set1_pd(4.0);
    const __m128d h = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ax, ax), _mm_mul_pd(ay, ay)));
    // h <= 2b: delta = h - b, t1 = a (2 delta - a), t2 = (delta - 2 (a - b)) delta.
    const __m128d near = _mm_sub_pd(h, ay);
    const __m128d near_t1 = _mm_mul_pd(ax, _mm_sub_pd(_mm_mul_pd(two, near), ax));
    const __m128d near_t2 = _mm_mul_pd(_mm_sub_pd(near, _mm_mul_pd(two, _mm_sub_pd(ax, ay))), near);
    // Otherwise: delta = h - a, t1 = 2 delta (a - 2b), t2 = (4 delta - b) b + delta².
    const __m128d far = _mm_sub_pd(h, ax);
    const __m128d far_t1 = _mm_mul_pd(_mm_mul_pd(two, far), _mm_sub_pd(ax, _mm_mul_pd(two, ay)));
    const __m128d far_t2 = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_mul_pd(four, far), ay), ay), _mm_mul_pd(far, far));
    const __m128d is_near = _mm_cmple_pd(h, _mm_mul_pd(two, ay));
    const __m128d t = _mm_add_pd(select(is_near, near_t1, far_t1), select(is_near, near_t2, far_t2));
    result = _mm_sub_pd(h, _mm_div_pd(t, _mm_mul_pd(two, h)));
    return _mm_movemask_pd(taken);
}

} // namespace distance_detail

#endif

// The distance of a segment of these extents: portable_hypot(dx, dy).
TARVELO_INLINE double planar_distance(double dx, double dy)
{
#ifdef TARVELO_SSE2
    __m128d root;
    if (distance_detail::corrected_roots(_mm_set1_pd(dx), _mm_set1_pd(dy), root) & 1) [[likely]]
        return _mm_cvtsd_f64(root);
#endif
    return portable_hypot(dx, dy);
}

// The distances of two segments: the two at once where both are of the
// common case.
TARVELO_INLINE void planar_distances(double dx1, double dy1, double dx2, double dy2, double &first, double &second)
{
#ifdef TARVELO_SSE2
    __m128d roots;
    if (distance_detail::corrected_roots(_mm_set_pd(dx2, dx1), _mm_set_pd(dy2, dy1), roots) == 0b11) [[likely]] {
        first = _mm_cvtsd_f64(roots);
        second = _mm_cvtsd_f64(_mm_unpackhi_pd(roots, roots));
        return;
    }
#endif
    first = planar_distance(dx1, dy1);
    second = planar_distance(dx2, dy2);
}

} // namespace dxf
