# Run by CPack after it has installed into its staging folder: removes the compiler's
# .comment and .note sections that CPack's own strip leaves in the programs, as
# Debian's packaging tools do.
file(GLOB staged LIST_DIRECTORIES false
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
if(NOT staged)
    message(FATAL_ERROR "No programs staged under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(file ${staged})
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46") # ELF
        execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${file}"
            RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "strip failed on ${file}")
        endif()
    endif()
endforeach()
