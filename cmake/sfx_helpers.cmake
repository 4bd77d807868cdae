# sfx_library(NAME DIR [DEPS ...] [EXCLUDE regex...])
# A static library from every .cpp directly inside DIR (a file named program_main.cpp is a
# program entry (program_main.cpp) and is left out). DEPS are linked PUBLIC.
function(sfx_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;EXTRA" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/program_main\\.cpp$")
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources AND NOT ARG_EXTRA)
    # A subsystem not written yet still configures, so that its neighbours build.
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${placeholder} "// ${name}: no sources yet\n")
    set(sources ${placeholder})
  endif()
  add_library(${name} STATIC ${sources} ${ARG_EXTRA})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# sfx_add_test(NAME SOURCES files... LIBS libs... [PREFIX text] [PROPERTIES ctest properties...])
# One GoogleTest executable, registered with CTest test by test. PREFIX goes in front of
# the names, for a second build of the same tests.
function(sfx_add_test name)
  cmake_parse_arguments(ARG "" "PREFIX" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    SFX_BUILD_DIR="${CMAKE_BINARY_DIR}" SFX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # The cases are named by the tests themselves; their values are not part of the name.
  set(prefix)
  if(ARG_PREFIX)
    set(prefix TEST_PREFIX ${ARG_PREFIX})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES ${prefix} PROPERTIES TIMEOUT 600
                       ${ARG_PROPERTIES})
endfunction()

# sfx_static_cxx_runtime(TARGET)
# Links the C++ runtime (libstdc++, libgcc) into the program, so that at load time it needs
# the C library only. The sanitizers' runtime expects the shared C++ runtime: with them
# the program links it as usual.
function(sfx_static_cxx_runtime target)
  if(NOT SFX_SANITIZE AND NOT SFX_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
