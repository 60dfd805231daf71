#pragma once

#include "core/cpu_features.h"

#include <cmath>

#ifdef TARVELO_SSE2
#include <emmintrin.h>
#endif

// The planar distance of the take-off: std::hypot, the C library's, whose
// doubles enter the totals.
//
// The GNU C library (2.35 on, on x86-64) computes hypot(a, b), for operands
// whose squares neither overflow nor underflow, as h = sqrt(a² + b²) with
// one correction step, h - ((t1 + t2) / 2h) (C. F. Borges, "An Improved
// Algorithm for hypot(a, b)"), the terms t1, t2 taken one of two ways
// depending on h. Its branches on the operands cost more than its
// arithmetic. Where that library is used, the same operations are done
// here without branches, giving the same doubles; whether they do is
// checked at the first use against the library's hypot on operands that
// tell this algorithm from its other forms (with a fused multiply-add, or
// correctly rounded), and any difference leaves std::hypot in charge, as
// everywhere else.

#if defined(TARVELO_SSE2) && defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
#define TARVELO_INLINE_HYPOT 1
#endif

namespace dxf {

#ifdef TARVELO_INLINE_HYPOT

namespace distance_detail {

// `if_set` where the mask is set, `if_clear` elsewhere.
TARVELO_INLINE __m128d select(__m128d mask, __m128d if_set, __m128d if_clear)
{
    return _mm_or_pd(_mm_and_pd(mask, if_set), _mm_andnot_pd(mask, if_clear));
}

// hypot(x, y) by the library's operations, for the operands it takes
// through them; false for any other (a zero, a huge or tiny one, one too
// small beside the other to count, infinities, NaNs).
TARVELO_INLINE bool corrected_root(double x, double y, double &result)
{
    const __m128d sign = _mm_set_sd(-0.0);
    const __m128d fx = _mm_andnot_pd(sign, _mm_set_sd(x));
    const __m128d fy = _mm_andnot_pd(sign, _mm_set_sd(y));
    // The larger as the library takes it, x < y ? y : x, and the other.
    const __m128d less = _mm_cmplt_sd(fx, fy);
    const __m128d ax = select(less, fy, fx);
    const __m128d ay = select(less, fx, fy);
    const double a = _mm_cvtsd_f64(ax);
    const double b = _mm_cvtsd_f64(ay);
    if (!(a <= 0x1p+511 && b >= 0x1p-459 && b > a * 0x1p-54)) [[unlikely]]
        return false;
    const __m128d two = _mm_set_sd(2.0);
    const __m128d four = _mm_set_sd(4.0);
    const __m128d h = _mm_sqrt_sd(ax, _mm_add_sd(_mm_mul_sd(ax, ax), _mm_mul_sd(ay, ay)));
    // h <= 2b: delta = h - b, t1 = a (2 delta - a), t2 = (delta - 2 (a - b)) delta.
    const __m128d near = _mm_sub_sd(h, ay);
    const __m128d near_t1 = _mm_mul_sd(ax, _mm_sub_sd(_mm_mul_sd(two, near), ax));
    const __m128d near_t2 = _mm_mul_sd(_mm_sub_sd(near, _mm_mul_sd(two, _mm_sub_sd(ax, ay))), near);
    // Otherwise: delta = h - a, t1 = 2 delta (a - 2b), t2 = (4 delta - b) b + delta².
    const __m128d far = _mm_sub_sd(h, ax);
    const __m128d far_t1 = _mm_mul_sd(_mm_mul_sd(two, far), _mm_sub_sd(ax, _mm_mul_sd(two, ay)));
    const __m128d far_t2 = _mm_add_sd(_mm_mul_sd(_mm_sub_sd(_mm_mul_sd(four, far), ay), ay), _mm_mul_sd(far, far));
    const __m128d is_near = _mm_cmple_sd(h, _mm_mul_sd(two, ay));
    const __m128d t = _mm_add_sd(select(is_near, near_t1, far_t1), select(is_near, near_t2, far_t2));
    result = _mm_cvtsd_f64(_mm_sub_sd(h, _mm_div_sd(t, _mm_mul_sd(two, h))));
    return true;
}

} // namespace distance_detail

// Whether corrected_root gives the library's hypot.
bool library_hypot_is_corrected_root();

// Decided once, at the program's start.
inline const bool LIBRARY_HYPOT_IS_CORRECTED_ROOT = library_hypot_is_corrected_root();

#endif

// std::hypot(dx, dy), bit for bit.
TARVELO_INLINE double planar_distance(double dx, double dy)
{
#ifdef TARVELO_INLINE_HYPOT
    double result = 0.0;
    if (LIBRARY_HYPOT_IS_CORRECTED_ROOT && distance_detail::corrected_root(dx, dy, result)) [[likely]]
        return result;
#endif
    return std::hypot(dx, dy);
}

} // namespace dxf
