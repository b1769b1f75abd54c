# Installs the build into a new prefix, as a user or a package would, and
# starts the programs from there: korvessa-cli --help, and init in a new
# working folder. Run by CTest (test "install_prefix") with
#   -DBUILD=<build folder> -DPREFIX=<a prefix to create> [-DAPPSTREAMCLI=<path>]
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(rc)
    message(FATAL_ERROR "cmake --install failed: ${err}")
endif()

foreach(f bin/korvessa bin/korvessa-cli bin/korvessa-backup
        lib/korvessa/korvessa lib/korvessa/korvessa-cli lib/korvessa/korvessa-backup
        lib/korvessa/templates/flist1.html lib/korvessa/pic lib/korvessa/teach/fiprohelp.htm
        lib/korvessa/help/票據Korvessa說明.html lib/korvessa/help/會計Korvessa說明.html
        share/applications/tw.vaduvoza.Korvessa.desktop
        share/icons/hicolor/scalable/apps/tw.vaduvoza.Korvessa.svg
        share/metainfo/tw.vaduvoza.Korvessa.metainfo.xml)
    if(NOT EXISTS "${PREFIX}/${f}")
        message(FATAL_ERROR "not installed: ${f}")
    endif()
endforeach()

# The installed programs and libraries find each other, never the build folder.
file(GLOB installed "${PREFIX}/lib/korvessa/korvessa*" "${PREFIX}/lib/korvessa/lib/*")
foreach(f IN LISTS installed)
    execute_process(COMMAND readelf -d "${f}" OUTPUT_VARIABLE dynamic)
    if(dynamic MATCHES "${BUILD}")
        message(FATAL_ERROR "${f} still looks into the build folder:\n${dynamic}")
    endif()
endforeach()

execute_process(COMMAND env -u LD_LIBRARY_PATH "${PREFIX}/bin/korvessa-cli" --help
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc OR NOT out MATCHES "Usage: korvessa-cli" OR NOT out MATCHES "backup")
    message(FATAL_ERROR "korvessa-cli --help from ${PREFIX}/bin: ${rc}\n${out}\n${err}")
endif()

# A new working folder: the installed command line sets up books there.
set(work "${PREFIX}/work")
file(MAKE_DIRECTORY "${work}")
file(WRITE "${work}/link.txt" "2,x,x,x,x,\r\n")
execute_process(COMMAND env -u LD_LIBRARY_PATH "${PREFIX}/bin/korvessa-cli" init
    WORKING_DIRECTORY "${work}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc OR NOT EXISTS "${work}/database/basedb.db")
    message(FATAL_ERROR "korvessa-cli init from ${PREFIX}/bin: ${rc}\n${out}\n${err}")
endif()

if(APPSTREAMCLI)
    execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net
        "${PREFIX}/share/metainfo/tw.vaduvoza.Korvessa.metainfo.xml"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc)
        message(FATAL_ERROR "the AppStream file does not validate:\n${out}\n${err}")
    endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
