#pragma once

// What the compiler offers beyond standard C++, tested in this one place.
// TARVELO_PORTABLE (the build option of the same name) turns every extra
// off, so that the branches other compilers take are built and tested here
// too.

// SSE2 vector compares: every x86-64 compiler has them (GCC and clang say
// __SSE2__, MSVC _M_X64).
#if !defined(TARVELO_PORTABLE) && (defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64))
#define TARVELO_SSE2 1
#endif

// A 128-bit unsigned integer type (GCC and clang; not MSVC).
#if !defined(TARVELO_PORTABLE) && defined(__SIZEOF_INT128__)
#define TARVELO_INT128 1
#endif

// Functions for processors of the AVX2 generation (AVX2, BMI1, BMI2,
// POPCNT: x86-64-v3), compiled with TARVELO_AVX2_TARGET and called only
// where cpu_has_avx2() says they may run; GCC and clang on x86. Other
// compilers take the SSE2 code, and so does GCC for Windows (MinGW): the
// Windows stack is aligned to 16 bytes only, and GCC there keeps 32-byte
// vectors on it as if aligned to 32, which faults (GCC bug 54412).
#if defined(TARVELO_SSE2) && defined(__GNUC__) && !(defined(_WIN32) && !defined(__clang__))
#define TARVELO_AVX2 1
#define TARVELO_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))
inline bool cpu_has_avx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2")
        && __builtin_cpu_supports("popcnt");
}
#endif

// Inlining hints for the hot loops: TARVELO_INLINE forces a function into
// its caller, TARVELO_NOINLINE keeps a rare path out of it.
// TARVELO_INLINE_LAMBDA does the same for a lambda, after its parameters.
#if defined(_MSC_VER)
#define TARVELO_INLINE __forceinline
#define TARVELO_NOINLINE __declspec(noinline)
#define TARVELO_INLINE_LAMBDA
#elif defined(TARVELO_PORTABLE)
#define TARVELO_INLINE inline
#define TARVELO_NOINLINE
#define TARVELO_INLINE_LAMBDA
#else
#define TARVELO_INLINE inline __attribute__((always_inline))
#define TARVELO_NOINLINE __attribute__((noinline))
#define TARVELO_INLINE_LAMBDA __attribute__((always_inline))
#endif
