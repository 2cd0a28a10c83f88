# Writes the source that tells Dovrek its version and the commit it is built from, and leaves the file as
# it is when neither changed, so nothing is compiled again. The build runs it every time:
#   cmake -DSOURCE_DIR=<source tree> -DOUTPUT=<file.cpp> -DVERSION=<x.y.z> -P BuildCommit.cmake
# The commit is the short hash of HEAD when the source tree is the top of a Git work tree, else "unknown"
# (a tree unpacked from an archive, or lying inside someone else's repository).

set(commit "unknown")
find_program(NERUL_GIT git)
if(NERUL_GIT)
    execute_process(COMMAND ${NERUL_GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel --short HEAD
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(result EQUAL 0)
        string(REPLACE "\n" ";" lines "${out}")
        list(LENGTH lines count)
        if(count EQUAL 2)
            list(GET lines 0 top)
            list(GET lines 1 hash)
            file(REAL_PATH "${top}" top)
            file(REAL_PATH "${SOURCE_DIR}" source)
            if(top STREQUAL source AND hash MATCHES "^[0-9a-f]+$")
                set(commit "${hash}")
            endif()
        endif()
    endif()
endif()

set(content "// Made at build time by cmake/BuildCommit.cmake.
#include \"App/Settings/BuildInfo.h\"

namespace nerul::BuildInfo {

const char* version() {
    return \"${VERSION}\";
}

const char* commit() {
    return \"${commit}\";
}

} // namespace nerul::BuildInfo
")

set(old "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
    file(WRITE "${OUTPUT}" "${content}")
endif()
