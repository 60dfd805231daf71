#pragma once

#include "core/cpu_features.h"
#include "dxf/planar_distance.h"

#ifdef TARVELO_SSE2
#include <emmintrin.h>
#endif

#include <array>
#include <cmath>
#include <cstddef>

// How the take-off measures an entity: Neumaier's compensated sum, the end
// point codes of a LINE (or INSERT), and an LWPOLYLINE's length and area
// summed vertex by vertex.

namespace dxf {

// A vertex of a polyline measured against the one before it: the length of
// the segment between them and its term of the shoelace sum, as
// PolylineBody computes them.
struct VertexMeasure {
    double length = 0.0;
    double term = 0.0;
};

// Neumaier's improved Kahan-Babuska summation.
class CompensatedSum {
public:
    // The larger of the two in magnitude loses the low bits of the other:
    // they are what the compensation gains. Selected without a branch, which
    // the shoelace terms' signs would make a guess.
    TARVELO_INLINE void add(double term)
    {
        const double total = sum_ + term;
#ifdef TARVELO_SSE2
        const __m128d sign = _mm_set_sd(-0.0);
        const __m128d sum = _mm_set_sd(sum_);
        const __m128d added = _mm_set_sd(term);
        // All ones when the sum is the larger.
        const __m128d sum_larger = _mm_cmpge_sd(_mm_andnot_pd(sign, sum), _mm_andnot_pd(sign, added));
        // The bits in which the two differ, flipped in one of them where the
        // mask is set, give the other.
        const __m128d differ = _mm_xor_pd(sum, added);
        const __m128d larger_bits = _mm_xor_pd(added, _mm_and_pd(sum_larger, differ));
        const double larger = _mm_cvtsd_f64(larger_bits);
        const double smaller = _mm_cvtsd_f64(_mm_xor_pd(larger_bits, differ));
#else
        const bool sum_larger = std::fabs(sum_) >= std::fabs(term);
        const double larger = sum_larger ? sum_ : term;
        const double smaller = sum_larger ? term : sum_;
#endif
        compensation_ += (larger - total) + smaller;
        sum_ = total;
    }

    // Adds the measures' lengths to `lengths` and their terms to `terms`,
    // `count` of each: the same as adding them one at a time, the two sums
    // done side by side in the lanes of one register.
    static void add_measures(CompensatedSum &lengths, CompensatedSum &terms, const VertexMeasure *measures,
                             std::size_t count)
    {
#ifdef TARVELO_SSE2
        static_assert(sizeof(VertexMeasure) == 2 * sizeof(double) && offsetof(VertexMeasure, term) == sizeof(double));
        const __m128d sign = _mm_set1_pd(-0.0);
        __m128d sum = _mm_set_pd(terms.sum_, lengths.sum_);
        __m128d compensation = _mm_set_pd(terms.compensation_, lengths.compensation_);
        for (std::size_t i = 0; i < count; ++i) {
            const __m128d added = _mm_loadu_pd(&measures[i].length); // the length and the term
            const __m128d total = _mm_add_pd(sum, added);
            const __m128d sum_larger = _mm_cmpge_pd(_mm_andnot_pd(sign, sum), _mm_andnot_pd(sign, added));
            const __m128d differ = _mm_xor_pd(sum, added);
            const __m128d larger = _mm_xor_pd(added, _mm_and_pd(sum_larger, differ));
            const __m128d smaller = _mm_xor_pd(larger, differ);
            compensation = _mm_add_pd(compensation, _mm_add_pd(_mm_sub_pd(larger, total), smaller));
            sum = total;
        }
        lengths.sum_ = _mm_cvtsd_f64(sum);
        terms.sum_ = _mm_cvtsd_f64(_mm_unpackhi_pd(sum, sum));
        lengths.compensation_ = _mm_cvtsd_f64(compensation);
        terms.compensation_ = _mm_cvtsd_f64(_mm_unpackhi_pd(compensation, compensation));
#else
        for (std::size_t i = 0; i < count; ++i) {
            lengths.add(measures[i].length);
            terms.add(measures[i].term);
        }
#endif
    }

    double total() const
    {
        if (compensation_ != 0.0 && std::isfinite(compensation_))
            return sum_ + compensation_;
        return sum_;
    }

private:
    double sum_ = 0.0;
    double compensation_ = 0.0;
};

// The last value of each of the codes 10, 20, 11, 21 of a body, in that
// order: a LINE's end points, an INSERT's insertion point.
struct PointCodes {
    std::array<double, 4> values{};
    unsigned seen = 0; // one bit per code

    static constexpr unsigned all = 0b1111;

    void set(int slot, double value)
    {
        values[static_cast<std::size_t>(slot)] = value;
        seen |= 1u << slot;
    }
};

// An LWPOLYLINE measured vertex by vertex: the open part's length and
// shoelace terms are summed as the vertices come, the closing segment is
// added at the end once the closed state is known. The segments are
// measured two at a time, their lengths added in order.
struct PolylineBody {
    bool closed = false;
    bool has_pending_x = false;
    double pending_x = 0.0;
    std::size_t vertices = 0;
    double first_x = 0.0, first_y = 0.0, last_x = 0.0, last_y = 0.0;
    bool has_waiting = false; // a segment not yet measured
    double waiting_dx = 0.0, waiting_dy = 0.0;
    std::size_t bulged = 0;   // vertices with a bulge, the last one among them
    bool last_bulged = false; // the last vertex has one
    CompensatedSum length;
    CompensatedSum shoelace;

    // Empty again, for the next polyline.
    void start()
    {
        closed = false;
        has_pending_x = false;
        has_waiting = false;
        vertices = 0;
        bulged = 0;
        last_bulged = false;
        length = CompensatedSum();
        shoelace = CompensatedSum();
    }

    void add_vertex(double x, double y)
    {
        if (vertices == 0) {
            first_x = x;
            first_y = y;
        } else {
            add_segment(x - last_x, y - last_y);
            shoelace.add(last_x * y - x * last_y);
        }
        last_x = x;
        last_y = y;
        ++vertices;
        last_bulged = false;
    }

    // Vertices after the first, one after another, measured already each
    // against the one before (VertexMeasure); the caller sets the last
    // vertex. The segments' lengths are added in order, the one waiting
    // first.
    void add_measured_vertices(const VertexMeasure *measures, std::size_t count)
    {
        if (count == 0)
            return;
        if (has_waiting) {
            length.add(planar_distance(waiting_dx, waiting_dy));
            has_waiting = false;
        }
        CompensatedSum::add_measures(length, shoelace, measures, count);
        vertices += count;
        last_bulged = false;
    }

    // A code-42 value: the bulge of the segment from the last vertex to the
    // next, an arc unless it is 0; the last value of a vertex decides.
    void set_bulge(double bulge) { set_curved(bulge != 0.0); }

    // The same for a bulge known only as curved (not 0) or not.
    void set_curved(bool curved)
    {
        if (vertices == 0)
            return;
        if (curved != last_bulged) {
            bulged = curved ? bulged + 1 : bulged - 1;
            last_bulged = curved;
        }
    }

    // The segments with a bulge, measured as chords: an open polyline's last
    // vertex begins none; one of fewer than two vertices has no segment.
    std::size_t bulged_segments() const
    {
        if (vertices < 2)
            return 0;
        return !closed && last_bulged ? bulged - 1 : bulged;
    }

    // The length of the segments from the first vertex to the last.
    double open_length()
    {
        if (has_waiting) {
            length.add(planar_distance(waiting_dx, waiting_dy));
            has_waiting = false;
        }
        return length.total();
    }

private:
    void add_segment(double dx, double dy)
    {
        if (!has_waiting) {
            waiting_dx = dx;
            waiting_dy = dy;
            has_waiting = true;
            return;
        }
        double first = 0.0;
        double second = 0.0;
        planar_distances(waiting_dx, waiting_dy, dx, dy, first, second);
        length.add(first);
        length.add(second);
        has_waiting = false;
    }
};

} // namespace dxf
