# Test helpers that the benchmarks use too; included from the top level when
# either is built.

# Helpers run as an unprivileged user or with mounts of their own (Qt Core
# only).
add_library(tarvelo_test_unprivileged STATIC ${CMAKE_CURRENT_LIST_DIR}/unprivileged.cpp
    ${CMAKE_CURRENT_LIST_DIR}/unprivileged.h ${CMAKE_CURRENT_LIST_DIR}/private_mounts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/private_mounts.h)
target_link_libraries(tarvelo_test_unprivileged PUBLIC tarvelo_core)
tarvelo_set_warnings(tarvelo_test_unprivileged)

# A PostgreSQL server of a test's own (tests/support/pg_server.h).
if(TARVELO_POSTGRESQL AND UNIX)
    file(GLOB postgresql_bin_dirs LIST_DIRECTORIES true /usr/lib/postgresql/*/bin)
    find_program(TARVELO_INITDB initdb HINTS ${postgresql_bin_dirs})
    if(NOT TARVELO_INITDB)
        message(FATAL_ERROR "The tests of the shared store run their own PostgreSQL server: "
            "install it (Debian: postgresql, tools/setup.sh test) or configure with -DTARVELO_POSTGRESQL=OFF")
    endif()
    get_filename_component(postgresql_bin_dir ${TARVELO_INITDB} DIRECTORY)
    find_package(Qt6 REQUIRED COMPONENTS Network)
    add_library(tarvelo_test_pg_server STATIC ${CMAKE_CURRENT_LIST_DIR}/pg_server.cpp
        ${CMAKE_CURRENT_LIST_DIR}/pg_server.h)
    target_link_libraries(tarvelo_test_pg_server PUBLIC tarvelo_pg tarvelo_test_unprivileged Qt6::Network)
    target_compile_definitions(tarvelo_test_pg_server PRIVATE POSTGRESQL_BIN_DIR="${postgresql_bin_dir}")
    tarvelo_set_warnings(tarvelo_test_pg_server)

    # One desk of the load test and the load benchmark.
    add_executable(load_client ${CMAKE_CURRENT_LIST_DIR}/../core/pg/load_client.cpp)
    target_link_libraries(load_client PRIVATE tarvelo_pg)
    tarvelo_set_warnings(load_client)
endif()
