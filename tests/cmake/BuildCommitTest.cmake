# The source that names the build's commit: the short hash of HEAD, the next one after a new commit, the
# file left as it is when nothing changed (nothing is compiled again), and "unknown" for a tree that is no
# Git work tree of its own.
#   cmake -DSCRIPT=<cmake/BuildCommit.cmake> -DWORK=<scratch folder> -P BuildCommitTest.cmake

find_program(GIT git REQUIRED)
file(REMOVE_RECURSE "${WORK}")
set(repo "${WORK}/repo")
set(out "${WORK}/BuildInfo.cpp")
file(MAKE_DIRECTORY "${repo}/sub")

function(git)
    execute_process(COMMAND ${GIT} -C "${repo}" -c user.name=Test -c user.email=test@example.org ${ARGN}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "git ${ARGN} failed")
    endif()
    set(git_output "${output}" PARENT_SCOPE)
endfunction()

function(run source)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${source} -DOUTPUT=${out} -DVERSION=9.8.7 -P ${SCRIPT}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the script failed for ${source}")
    endif()
endfunction()

function(expect_commit commit)
    file(READ "${out}" text)
    string(FIND "${text}" "return \"${commit}\";" at)
    string(FIND "${text}" "return \"9.8.7\";" version_at)
    if(at EQUAL -1 OR version_at EQUAL -1)
        message(FATAL_ERROR "expected version 9.8.7 and commit ${commit}, got:\n${text}")
    endif()
endfunction()

git(init -q)
git(commit -q --allow-empty -m one)
git(rev-parse --short HEAD)
set(first "${git_output}")
run("${repo}")
expect_commit("${first}")

# Nothing changed: the file is not written again.
execute_process(COMMAND touch -d "2001-01-01 00:00:00" "${out}")
run("${repo}")
file(TIMESTAMP "${out}" stamp "%Y")
if(NOT stamp STREQUAL "2001")
    message(FATAL_ERROR "the unchanged file was written again")
endif()

# A new commit: the next run names it.
git(commit -q --allow-empty -m two)
git(rev-parse --short HEAD)
set(second "${git_output}")
if(second STREQUAL first)
    message(FATAL_ERROR "two commits with one hash")
endif()
run("${repo}")
expect_commit("${second}")

# A folder inside a work tree is no tree of its own, nor is a folder outside one.
run("${repo}/sub")
expect_commit("unknown")
file(MAKE_DIRECTORY "${WORK}/plain")
run("${WORK}/plain")
expect_commit("unknown")
file(REMOVE_RECURSE "${WORK}")
