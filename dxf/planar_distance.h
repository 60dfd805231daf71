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

// hypot(x, y) by the library's operations in each lane, for the operands
// it takes through them: the bit of a lane is set in the mask returned
// when its result stands, clear for any other operands (a zero, a huge or
// tiny one, one too small beside the other to count, infinities, NaNs).
TARVELO_INLINE int corrected_roots(__m128d x, __m128d y, __m128d &result)
{
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d fx = _mm_andnot_pd(sign, x);
    const __m128d fy = _mm_andnot_pd(sign, y);
    // The larger as the library takes it, x < y ? y : x, and the other.
    const __m128d less = _mm_cmplt_pd(fx, fy);
    const __m128d ax = select(less, fy, fx);
    const __m128d ay = select(less, fx, fy);
    const __m128d taken =
        _mm_and_pd(_mm_and_pd(_mm_cmple_pd(ax, _mm_set1_pd(0x1p+511)), _mm_cmpge_pd(ay, _mm_set1_pd(0x1p-459))),
                   _mm_cmpgt_pd(ay, _mm_mul_pd(ax, _mm_set1_pd(0x1p-54))));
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

// The same for one pair of operands.
TARVELO_INLINE bool corrected_root(double x, double y, double &result)
{
    __m128d roots;
    const int taken = corrected_roots(_mm_set1_pd(x), _mm_set1_pd(y), roots);
    result = _mm_cvtsd_f64(roots);
    return (taken & 1) != 0;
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

// The distances of two pairs of operands, each std::hypot's, bit for bit:
// the two at once where the library's operations may be done here.
TARVELO_INLINE void planar_distances(double dx1, double dy1, double dx2, double dy2, double &first, double &second)
{
#ifdef TARVELO_INLINE_HYPOT
    if (LIBRARY_HYPOT_IS_CORRECTED_ROOT) [[likely]] {
        __m128d roots;
        if (distance_detail::corrected_roots(_mm_set_pd(dx2, dx1), _mm_set_pd(dy2, dy1), roots) == 0b11) [[likely]] {
            first = _mm_cvtsd_f64(roots);
            second = _mm_cvtsd_f64(_mm_unpackhi_pd(roots, roots));
            return;
        }
    }
#endif
    first = planar_distance(dx1, dy1);
    second = planar_distance(dx2, dy2);
}

} // namespace dxf
