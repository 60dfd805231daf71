# Run by cpack for the Debian package once the install tree is in the staging
# folder, before the package is made. The programs stay with their assets in
# <prefix>/bin, the desktop entry, the icons and the metainfo move from
# <prefix>/share to /usr/share where the desktop and software centres look
# for them, and /usr/bin gets a link to each program. The program resolves
# its own folder through the link, so it still finds <prefix>/bin/assets.

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(prefix "${CPACK_PACKAGING_INSTALL_PREFIX}")

if(EXISTS "${root}${prefix}/share")
    file(MAKE_DIRECTORY "${root}/usr/share")
    file(GLOB shared RELATIVE "${root}${prefix}/share" "${root}${prefix}/share/*")
    foreach(entry IN LISTS shared)
        if(EXISTS "${root}/usr/share/${entry}")
            message(FATAL_ERROR "deb layout: /usr/share/${entry} is installed twice")
        endif()
        file(RENAME "${root}${prefix}/share/${entry}" "${root}/usr/share/${entry}")
    endforeach()
    file(REMOVE_RECURSE "${root}${prefix}/share")
endif()

file(MAKE_DIRECTORY "${root}/usr/bin")
foreach(program tarvelo tarvelo-dxf)
    if(NOT EXISTS "${root}${prefix}/bin/${program}")
        message(FATAL_ERROR "deb layout: ${prefix}/bin/${program} was not installed")
    endif()
    file(CREATE_LINK "${prefix}/bin/${program}" "${root}/usr/bin/${program}" SYMBOLIC)
endforeach()
