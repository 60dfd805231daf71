# Read by cpack once for each generator, after CPackConfig.cmake.

if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX "${CPACK_TARVELO_DEB_PREFIX}")
    set(CPACK_PRE_BUILD_SCRIPTS "${CPACK_TARVELO_DEB_LAYOUT_SCRIPT}")
endif()
