# The commit the build is made from, read once at configure time: its short hash for
# --version, and its time, which dates the manual pages, the metainfo release and the
# package changelog (so a rebuild of the same commit gives the same files). Outside a git
# checkout: "unknown", dated 1970-01-01.
set(OSTREL_BUILD_COMMIT unknown)
set(OSTREL_COMMIT_EPOCH 0)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%h%n%ct --abbrev=12 WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE head RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(result EQUAL 0 AND head MATCHES "^([0-9a-f]+)\n([0-9]+)$")
    set(OSTREL_BUILD_COMMIT ${CMAKE_MATCH_1})
    set(OSTREL_COMMIT_EPOCH ${CMAKE_MATCH_2})
  endif()
endif()
# string(TIMESTAMP) reads the time from SOURCE_DATE_EPOCH.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${OSTREL_COMMIT_EPOCH})
string(TIMESTAMP OSTREL_COMMIT_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP OSTREL_COMMIT_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
