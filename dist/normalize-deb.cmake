# Run by CPack after it wrote the package (CPACK_POST_BUILD_SCRIPTS).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    execute_process(COMMAND ${CPACK_ROMACHIKA_NORMALIZE_DEB} ${package} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
