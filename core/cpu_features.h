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

// Inlining hints for the hot loops: TARVELO_INLINE forces a function into
// its caller, TARVELO_NOINLINE keeps a rare path out of it.
#if defined(_MSC_VER)
#define TARVELO_INLINE __forceinline
#define TARVELO_NOINLINE __declspec(noinline)
#elif defined(TARVELO_PORTABLE)
#define TARVELO_INLINE inline
#define TARVELO_NOINLINE
#else
#define TARVELO_INLINE inline __attribute__((always_inline))
#define TARVELO_NOINLINE __attribute__((noinline))
#endif
