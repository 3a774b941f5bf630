# Debian's hardening flags, taken from dpkg-buildflags: fortified string and memory calls,
# the stack protector, format checks, a read-only relocation table bound at start (relro,
# bind-now); Debian's compiler makes position-independent executables by default. Every
# build but the sanitizer and fuzzing ones gets them, so the programs the tests run are
# the programs the package ships. Optimisation and debug information stay with the build
# type, and no path of this checkout goes into the flags.
option(OSTREL_HARDEN "Build with the hardening flags of dpkg-buildflags" ON)
if(OSTREL_HARDEN AND NOT OSTREL_SANITIZE AND NOT OSTREL_TSAN AND NOT OSTREL_FUZZ)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  set(buildflags_env DEB_BUILD_MAINT_OPTIONS=hardening=+all\ reproducible=-fixfilepath,-fixdebugpath
      "DEB_CPPFLAGS_MAINT_STRIP=" "DEB_CXXFLAGS_MAINT_STRIP=-g -O2" "DEB_LDFLAGS_MAINT_STRIP=")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${buildflags_env} ${DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(OSTREL_HARDENING_${kind} UNIX_COMMAND "${flags}")
  endforeach()
  # Fortification needs an optimising build; a Debug build keeps the other flags.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_options(${OSTREL_HARDENING_CPPFLAGS})
  endif()
  add_compile_options(${OSTREL_HARDENING_CXXFLAGS})
  add_link_options(${OSTREL_HARDENING_LDFLAGS})
  message(STATUS "Hardening flags: ${OSTREL_HARDENING_CPPFLAGS} ${OSTREL_HARDENING_CXXFLAGS} ${OSTREL_HARDENING_LDFLAGS}")
endif()
