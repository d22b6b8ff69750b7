# What a fresh build pays, paid once: CI builds the sanitized tree from a clean
# clone, possibly on two cores. Most of a sanitized file's time goes to
# instantiating and compiling the templates and inline functions it uses
# (parsing the headers is a third), so small batches of sources compile as one
# unit, and debug information stays at what the sanitizers' reports use.
# Precompiled headers were measured and left out: with GCC, loading one of the
# standard library, GoogleTest and the kit costs about what it saves, in a
# batch and alone. `scripts/ci-times` lists the slowest files of the last build.

# Line tables (-g1) are what a sanitizer's or libFuzzer's stack trace prints
# (function, file, line); full information for a debugger costs a fifth more
# compile time, and larger objects to link. -DCQ_FULL_DEBUG_INFO=ON brings it back.
option(CQ_FULL_DEBUG_INFO "Full debug information in Debug and RelWithDebInfo builds (for a debugger)" OFF)
if(NOT CQ_FULL_DEBUG_INFO)
  foreach(lang C CXX)
    foreach(config DEBUG RELWITHDEBINFO)
      string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_${config} "${CMAKE_${lang}_FLAGS_${config}}")
    endforeach()
  endforeach()
endif()

# Unity builds: each target's sources compile in small batches, one unit per
# batch, so the templates and inline functions that the files of a batch share
# are instantiated and compiled once. Batches stay small so that two cores
# still have work to share. A batch is one translation unit, so a file sees
# the names, macros and headers of the files before it: cmake/UnityScan.cpp
# (built here, when configuring) reads the sources and the headers they reach
# and keeps apart any two files where one could change what the other means,
# and compiles alone a file it cannot follow; see there for the rules. The
# build runs the scan again whenever a source or a project header it read
# changes, and configures again when the batches come out different, so they
# are never stale. -DCQ_UNITY_BUILD=OFF compiles every file on its own.
option(CQ_UNITY_BUILD "Compile each target's sources in small batches" ON)
set(CQ_UNITY_BATCH 8 CACHE STRING "Most sources in one unity batch")

if(CQ_UNITY_BUILD)
  set(CQ_UNITY_SCAN ${CMAKE_BINARY_DIR}/cq-unity-scan)
  set(_cq_unity_scan_source ${CMAKE_SOURCE_DIR}/cmake/UnityScan.cpp)
  if(_cq_unity_scan_source IS_NEWER_THAN ${CQ_UNITY_SCAN})
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -O1 -Wall -Wextra -Werror -o ${CQ_UNITY_SCAN} ${_cq_unity_scan_source}
      RESULT_VARIABLE failed ERROR_VARIABLE errors)
    if(failed)
      message(FATAL_ERROR "Building the unity scan (cmake/UnityScan.cpp) failed:\n${errors}")
    endif()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_cq_unity_scan_source})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/unity)
endif()

# cq_unity(<target>): batches the target's .cpp sources (in their order).
function(cq_unity target)
  if(NOT CQ_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(paths)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
    # A file's batch is a property of the file in its folder, one for every
    # target there: a file that two targets compile would get the batches of
    # the one batched last.
    get_property(owner SOURCE ${path} PROPERTY CQ_UNITY_TARGET)
    if(owner AND NOT owner STREQUAL target)
      message(FATAL_ERROR "${path} is compiled by both ${owner} and ${target}: build it into a library that both link.")
    endif()
    set_property(SOURCE ${path} PROPERTY CQ_UNITY_TARGET ${target})
    list(APPEND paths ${path})
  endforeach()

  # Where the compiler finds headers: the project's folders, the standard
  # library's, and the others (those of the packages found so far).
  set(standard)
  set(system)
  foreach(include IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    if(include MATCHES "/c\\+\\+/")
      list(APPEND standard ${include})
    else()
      list(APPEND system ${include})
    endif()
  endforeach()
  get_cmake_property(variables VARIABLES)
  foreach(variable IN LISTS variables)
    if(variable MATCHES "_INCLUDE_DIRS$")
      list(APPEND system ${${variable}})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES system)
  set(output ${CMAKE_BINARY_DIR}/unity/${target}.cmake)
  set(scan ${CQ_UNITY_SCAN} ${target} ${CQ_UNITY_BATCH} ${output}
    --project ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tools/sample-forum
    --standard ${standard} --system ${system} -- ${paths})
  execute_process(COMMAND ${scan} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The unity scan of ${target} failed.")
  endif()
  include(${output})
  foreach(path group IN ZIP_LISTS paths CQ_UNITY_GROUPS)
    if(group STREQUAL "")
      set_source_files_properties(${path} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    else()
      set_source_files_properties(${path} PROPERTIES UNITY_GROUP ${group})
    endif()
  endforeach()
  # The same scan at build time: when its output changes, ninja configures
  # again before it builds anything.
  add_custom_command(OUTPUT ${output} COMMAND ${scan} DEPENDS ${paths} ${CQ_UNITY_SCAN} DEPFILE ${output}.d
    COMMENT "Checking the unity batches of ${target}" VERBATIM)
  add_custom_target(${target}_unity_scan DEPENDS ${output})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${output})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A test's fixture in an anonymous namespace is, for GCC, a type of an
  # included file once its file is part of a batch: true, and no fault.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()
