# Helpers that keep the per-folder CMake files short.

# Warnings as errors for the project's own code only.
function(trel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # The fuzzing build (clang) links the layers into its targets. Clang
  # reports the evaluate-both-sides '&' of bools the device reads use on
  # purpose; there it stays a warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Wno-error=bitwise-instead-of-logical)
  endif()
  # g++ 12 at -O2 and above reports a false overlap inside std::string's
  # operator+ (GCC bug 105329); it would fail every optimised build.
  # It also reports a memcpy out of bounds inside std::vector::insert of a
  # range behind a vector made from a short brace list (the frames of
  # tests/devices are built that way), as -Warray-bounds and, with that off,
  # as -Wstringop-overread. So every build type but Debug, the one without
  # optimisation, goes without these two on g++ 12.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict
                           "$<$<NOT:$<CONFIG:Debug>>:-Wno-array-bounds;-Wno-stringop-overread>")
  endif()
endfunction()

# trel_add_layer(<name> <folder> DEPS <targets...>)
# A layer is a static library of every .cpp below <folder>. Headers are
# included as "model/Variable.h", "comm/...", relative to src/.
function(trel_add_layer name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    trel_warnings(${name})
    add_dependencies(${name} trel_check_no_qt)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY TREL_LAYER_FOLDERS ${CMAKE_SOURCE_DIR}/${folder})
endfunction()

# A build step that fails when a core layer includes a Qt header.
if(NOT TARGET trel_check_no_qt)
  add_custom_target(trel_check_no_qt
    COMMAND ${CMAKE_COMMAND}
            -DROOT=${CMAKE_SOURCE_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckNoQt.cmake
    COMMENT "Checking that the core layers do not use Qt"
    VERBATIM)
endif()

# Configure-time check that no core layer links a Qt library.
function(trel_check_layers_free_of_qt)
  foreach(target ${ARGN})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(libs ${target} LINK_LIBRARIES)
    endif()
    if(libs AND "${libs}" MATCHES "Qt[0-9]*::")
      message(FATAL_ERROR "${target} links Qt (${libs}); only src/ui may.")
    endif()
  endforeach()
endfunction()

# trel_add_test_suite(<name> <folder> DEPS <targets...> [ENVIRONMENT <NAME=value>])
# One GoogleTest executable per folder of tests/. ENVIRONMENT is set for
# every case the suite lists (one variable).
function(trel_add_test_suite name folder)
  cmake_parse_arguments(ARG "" "ENVIRONMENT" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    TREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TREL_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TREL_RUNTIME_DIR="${TREL_RUNTIME_DIR}")
  trel_warnings(${name})
  set(properties TIMEOUT 120)
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT ${ARG_ENVIRONMENT})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${properties})
endfunction()
