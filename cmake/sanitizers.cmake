# Sanitizer builds of the whole tree.
#
# TARVELO_SANITIZE=ON instruments every target of the build with
# AddressSanitizer and UndefinedBehaviorSanitizer; the first report ends the
# process with a failure. TARVELO_BUILD_FUZZ=ON instruments the libraries for
# libFuzzer's coverage as well (the fuzz targets add the fuzzer's main).
# Both need clang or gcc; the fuzzer needs clang.

option(TARVELO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(TARVELO_SANITIZER_FLAGS
    -fsanitize=address,undefined
    -fno-sanitize-recover=all
    -fno-omit-frame-pointer)

if(TARVELO_SANITIZE OR TARVELO_BUILD_FUZZ)
    if(MSVC)
        message(FATAL_ERROR "TARVELO_SANITIZE and TARVELO_BUILD_FUZZ need clang or gcc")
    endif()
    add_compile_options(${TARVELO_SANITIZER_FLAGS})
    add_link_options(-fsanitize=address,undefined)
endif()

if(TARVELO_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TARVELO_BUILD_FUZZ needs clang (libFuzzer)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
