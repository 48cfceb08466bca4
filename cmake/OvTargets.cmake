# ov_add_library(<name> SOURCES <files...> [DEPS <libs...>] [PRIVATE_DEPS <libs...>])
#   One shared library per source folder; includes are by path from the source root.
function(ov_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(STATUS "${name}: no sources yet, skipped")
    return()
  endif()
  add_library(${name} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# ov_link_libraries_in(<program> <libraries...>)
#   Links the folder libraries' own object files (not their shared libraries)
#   and the C++ runtime into a command-line program that starts a process per
#   script: loading and relocating the shared libraries at each start costs
#   milliseconds, as much as a short script's run. Every object file comes in,
#   as from a shared library, so every class record still registers itself.
#   The libraries must be given with all of their folder dependencies; their
#   other dependencies are linked as usual. Sanitizer and fuzzing builds link
#   the shared libraries.
function(ov_link_libraries_in program)
  if(OV_SANITIZE OR OV_FUZZ)
    target_link_libraries(${program} PRIVATE ${ARGN})
    return()
  endif()
  set(ipo OFF)
  foreach(lib IN LISTS ARGN)
    target_sources(${program} PRIVATE $<TARGET_OBJECTS:${lib}>)
    target_include_directories(${program} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${program} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>)
    get_target_property(deps ${lib} LINK_LIBRARIES)
    foreach(dep IN LISTS deps)
      if(dep AND NOT dep IN_LIST ARGN)
        target_link_libraries(${program} PRIVATE ${dep})
      endif()
    endforeach()
    # Objects built for link-time optimisation need it at the program's link too.
    get_target_property(lib_ipo ${lib} INTERPROCEDURAL_OPTIMIZATION_RELEASE)
    if(lib_ipo)
      set(ipo ON)
    endif()
  endforeach()
  set_target_properties(${program} PROPERTIES INTERPROCEDURAL_OPTIMIZATION_RELEASE ${ipo}
                                              INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO ${ipo})
  target_link_options(${program} PRIVATE -static-libstdc++ -static-libgcc)
endfunction()

# Registers each GoogleTest program's tests when CTest runs (cmake/OvTestDiscovery.cmake),
# so listing happens under the same headless display as the run.
set(OV_TEST_DISCOVERY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/OvTestDiscovery.cmake)
option(OV_TEST_EACH_IN_OWN_PROCESS "One CTest entry and process per test instead of per test suite" OFF)

# ov_add_test(<name> SOURCES <files...> [LIBS <libs...>] [ISOLATED <suites...>])
#   A GoogleTest executable registered with CTest, one entry per test suite; the
#   ISOLATED suites run each test in a process of its own (tests whose state
#   outlives them, such as the runs of the demo in a GL window).
function(ov_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ISOLATED" ${ARGN})
  if(NOT ARG_SOURCES)
    message(STATUS "${name}: no tests yet, skipped")
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Fixture files are found from the source root: __FILE__ may be relative when a
  # compiler cache rewrites paths.
  target_compile_definitions(${name} PRIVATE OV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(OV_TEST_TARGET [==[${name}]==])
set(OV_TEST_INCLUDE_FILE [==[${include_file}]==])
set(OV_TEST_EXECUTABLE [==[$<TARGET_FILE:${name}>]==])
set(OV_TEST_LIST_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake]==])
set(OV_TEST_WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(OV_TEST_ISOLATED [==[${ARG_ISOLATED}]==])
set(OV_TEST_EACH_IN_OWN_PROCESS ${OV_TEST_EACH_IN_OWN_PROCESS})
include([==[${OV_TEST_DISCOVERY_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
