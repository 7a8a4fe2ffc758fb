# The version as written once, in addin/Version.h ("#define VANTIK_VERSION 1, 0, 0, 1"):
# VANTIK_VERSION_DOTTED (1.0.0.1) and VANTIK_VERSION_COMMAS (1, 0, 0, 1).
file(STRINGS ${PROJECT_SOURCE_DIR}/addin/Version.h VANTIK_VERSION_LINE REGEX "^#define VANTIK_VERSION [0-9]")
string(REGEX REPLACE "^#define VANTIK_VERSION ([0-9, ]+)$" "\\1" VANTIK_VERSION_COMMAS "${VANTIK_VERSION_LINE}")
string(REPLACE " " "" VANTIK_VERSION_DOTTED "${VANTIK_VERSION_COMMAS}")
string(REPLACE "," "." VANTIK_VERSION_DOTTED "${VANTIK_VERSION_DOTTED}")
if(NOT VANTIK_VERSION_DOTTED MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "addin/Version.h holds no version of four numbers")
endif()

# What --version prints and the doctor's JSON carries.
add_compile_definitions($<$<COMPILE_LANGUAGE:CXX>:VANTIK_VERSION_DOTTED="${VANTIK_VERSION_DOTTED}">)

# vantik_version_record(<target> <file name> <description>): the program
# carries the version record a user sees in its properties.
function(vantik_version_record target file_name description)
    set(VANTIK_PROGRAM_FILE_NAME ${file_name})
    set(VANTIK_PROGRAM_DESCRIPTION ${description})
    get_filename_component(VANTIK_PROGRAM_NAME ${file_name} NAME_WE)
    set(record ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/ProgramVersion.rc.in ${record} @ONLY)
    target_sources(${target} PRIVATE ${record})
endfunction()
