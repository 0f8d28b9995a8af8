# The Debian package (cpack -G DEB; scripts/package runs it). The libraries the
# programs link are found by dpkg-shlibdeps; what they load at run time (Qt's SQL
# drivers and platform plugins, ODBC drivers, the report fonts) is looked up here by
# asking dpkg which package holds the file this build machine uses.
include_guard(GLOBAL)

set(ZPX_PACKAGE_MAINTAINER "ZPX0417 developers <zpx0417@example.com>"
    CACHE STRING "Maintainer field of the Debian package")

# The package owning `pattern` (a path or a dpkg-query glob), or "" when none does.
function(zpx_package_owning pattern out)
    set(${out} "" PARENT_SCOPE)
    find_program(DPKG_QUERY_PROGRAM dpkg-query)
    if(NOT DPKG_QUERY_PROGRAM)
        return()
    endif()
    execute_process(COMMAND "${DPKG_QUERY_PROGRAM}" -S "${pattern}"
        OUTPUT_VARIABLE owners RESULT_VARIABLE rc ERROR_QUIET)
    if(NOT rc EQUAL 0)
        return()
    endif()
    # "libqt6sql6-psql:amd64: /usr/lib/…" — the first owner, without its architecture.
    string(REGEX MATCH "^[^:, ]+" owner "${owners}")
    set(${out} "${owner}" PARENT_SCOPE)
endfunction()

# Packages owning each file of `patterns`, joined for a control field; a file no
# package owns on this machine is left out with a note.
function(zpx_packages_owning out)
    set(packages "")
    foreach(pattern ${ARGN})
        zpx_package_owning("${pattern}" owner)
        if(owner)
            list(APPEND packages "${owner}")
        else()
            message(STATUS "Package: no Debian package holds ${pattern}; not listed")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES packages)
    list(JOIN packages ", " field)
    set(${out} "${field}" PARENT_SCOPE)
endfunction()

set(zpx_qt_plugins "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}")

# The ODBC drivers registered on this machine, as globs for dpkg-query.
set(zpx_odbc_drivers "")
find_program(ODBCINST_PROGRAM odbcinst)
if(ODBCINST_PROGRAM)
    execute_process(COMMAND "${ODBCINST_PROGRAM}" -j OUTPUT_VARIABLE odbc_info ERROR_QUIET)
    string(REGEX MATCH "DRIVERS[.]*: ([^\n]+)" _ "${odbc_info}")
    if(CMAKE_MATCH_1 AND EXISTS "${CMAKE_MATCH_1}")
        file(STRINGS "${CMAKE_MATCH_1}" driver_lines REGEX "^Driver[ \t]*=")
        foreach(line ${driver_lines})
            string(REGEX REPLACE "^Driver[ \t]*=[ \t]*" "" driver "${line}")
            get_filename_component(driver "${driver}" NAME)
            list(APPEND zpx_odbc_drivers "*/${driver}")
        endforeach()
    endif()
endif()

# The fonts the reports and the screen ask for (see gui_fonts.cpp), as fontconfig
# finds them here.
set(zpx_fonts "")
find_program(FC_MATCH_PROGRAM fc-match)
if(FC_MATCH_PROGRAM)
    foreach(family "AR PL UKai TW" "AR PL UMing TW" "Noto Sans CJK TC")
        execute_process(COMMAND "${FC_MATCH_PROGRAM}" -f "%{file}" "${family}"
            OUTPUT_VARIABLE font_file ERROR_QUIET)
        if(font_file)
            list(APPEND zpx_fonts "${font_file}")
        endif()
    endforeach()
endif()

# SQLite is the embedded default: without its driver the program opens nothing.
zpx_packages_owning(zpx_depends
    "${zpx_qt_plugins}/sqldrivers/libqsqlite.so"
    "${zpx_qt_plugins}/platforms/libqxcb.so"
    "${zpx_qt_plugins}/printsupport/libcupsprintersupport.so")
zpx_packages_owning(zpx_recommends
    "${zpx_qt_plugins}/sqldrivers/libqsqlpsql.so"
    "${zpx_qt_plugins}/sqldrivers/libqsqlodbc.so"
    ${zpx_odbc_drivers}
    ${zpx_fonts})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zpx0417)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${ZPX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "head-office sales ranking reports of a POS back office")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop program for head-office staff of restaurant and retail chains: a
business-date range, a rank count, options, menu categories and stores give
nine ranking and statistics reports with a paginated preview, printing, and
export as CSV or Excel workbooks. A batch command runs the same reports for
scheduled runs. Data comes from SQLite, PostgreSQL or ODBC databases.")
set(CPACK_PACKAGING_INSTALL_PREFIX "${ZPX_PACKAGE_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/StripNotes.cmake")
set(CPACK_WARN_ON_ABSOLUTE_INSTALL_DESTINATION OFF)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # zpx0417_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${zpx_depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${zpx_recommends}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

foreach(script postinst postrm)
    configure_file("${PROJECT_SOURCE_DIR}/dist/debian/${script}.in"
        "${CMAKE_BINARY_DIR}/dist/debian/${script}" @ONLY)
    list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_BINARY_DIR}/dist/debian/${script}")
endforeach()

include(CPack)
