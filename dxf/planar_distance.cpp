#include "dxf/planar_distance.h"

namespace dxf {

#ifdef TARVELO_INLINE_HYPOT

bool library_hypot_is_corrected_root()
{
    // Operands where Borges' step without a fused multiply-add gives a
    // double other than the correctly rounded root, other than the form
    // with a fused multiply-add, and other than the plain sqrt(a² + b²).
    constexpr double operands[][2] = {
        {-0x1.7f88529847719p+15, -0x1.621e9385ca0b3p+15},
        {0x1.73f8700a82de0p+15, 0x1.64a74b9f067b2p+15},
        {-0x1.0dd7a51132e50p+11, 0x1.32d88af44a018p+12},
        {0x1.75544de3eb610p+13, -0x1.bdf84235744e0p+12},
        {0x1.3934192d79488p+15, -0x1.2e2ece9c192aap+15},
        {-0x1.82a30c0e8dd10p+11, -0x1.8bfaddf0921abp+14},
        {-0x1.cd4831b634914p+14, 0x1.5883334175eb4p+15},
        {0x1.3fcba75606010p+14, -0x1.5a17d06863746p+15},
        {-0x1.6ff6f44fd74c2p+15, -0x1.adb7818890940p+11},
        {0x1.78e438c59a694p+15, 0x1.22f18d97221cap+15},
        {0x1.29e0c6c4f3f38p+14, 0x1.6c80dcca6768ep+15},
        {-0x1.36605c14c9fc1p+14, 0x1.4237ff7816204p+13},
        {3.0, 4.0},
        {1e-300, 1e-300},
        {1e300, 1e300},
        {0x1p-458, 0x1p-458},
    };
    for (const auto &[x, y] : operands) {
        double result = 0.0;
        if (distance_detail::corrected_root(x, y, result) && result != std::hypot(x, y))
            return false;
    }
    return true;
}

#endif

} // namespace dxf
