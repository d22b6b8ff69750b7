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
# still have work to share, and a file never joins a batch that it would break:
#  - a name that a file declares at file level (a helper in its anonymous
#    namespace, a file-level static or constant, a type, an alias; found from
#    the declarations that start a line, or sit at the one indent of an
#    indented anonymous namespace) must not be declared by another file
#    of its batch: a file that repeats one starts the next batch;
#  - a file that defines a macro compiles alone, since the macro would reach
#    the files after it;
#  - a file listed in CQ_UNITY_ALONE compiles alone: list there a file whose
#    file-level names the scan cannot see (e.g. a `using namespace` that makes
#    a name of another batch file ambiguous), path from the source root.
# -DCQ_UNITY_BUILD=OFF compiles every file on its own.
option(CQ_UNITY_BUILD "Compile each target's sources in small batches" ON)
set(CQ_UNITY_BATCH 8 CACHE STRING "Most sources in one unity batch")
set(CQ_UNITY_ALONE)

# The file-level names that `path` declares, and whether it must compile alone.
function(_cq_unity_scan path names_out alone_out)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
  if(relative IN_LIST CQ_UNITY_ALONE)
    set(${alone_out} TRUE PARENT_SCOPE)
    return()
  endif()
  file(READ ${path} text)
  if(text MATCHES "(^|\n)#[ \t]*define")
    set(${alone_out} TRUE PARENT_SCOPE)
    return()
  endif()
  # The text as a list of lines: the characters that a CMake list treats
  # specially become braces, which end a declaration's head as they did.
  string(REGEX REPLACE "\\[\\[[A-Za-z_:]+\\]\\][ \t]*" "" text "${text}")
  string(REGEX REPLACE "[][;\\]" "{" text "${text}")
  set(text "\n${text}")
  # File-level declarations start at the first column, or, in an anonymous
  # namespace whose body is indented, at its one indent.
  string(REGEX MATCHALL "\n[A-Za-z_][^\n]*" lines "${text}")
  string(REGEX MATCHALL "\nnamespace[ \t]*{\n(\n|    [^\n]*\n)*" blocks "${text}")
  foreach(block IN LISTS blocks)
    string(REGEX MATCHALL "\n    [A-Za-z_][^\n]*" indented "${block}")
    list(APPEND lines ${indented})
  endforeach()
  set(names)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line MATCHES "^(namespace|template|using namespace|extern|public|private|protected|friend|return)")
      continue()
    elseif(line MATCHES "^[A-Z_][A-Z0-9_]*\\(")
      continue() # TEST_F(...) and other macros
    elseif(line MATCHES "^(class|struct|union|enum)([ \t]+(class|struct))?[ \t]+[A-Za-z_0-9]+{$")
      continue() # a forward declaration (its ; is a brace here, right after the name)
    elseif(line MATCHES "^(class|struct|union|enum)([ \t]+(class|struct))?[ \t]+([A-Za-z_][A-Za-z_0-9]*)")
      list(APPEND names ${CMAKE_MATCH_4})
    elseif(line MATCHES "^using[ \t]+([A-Za-z_][A-Za-z_0-9]*)[ \t]*=")
      list(APPEND names ${CMAKE_MATCH_1})
    else()
      string(REGEX REPLACE "[(={].*" "" head "${line}")
      if(head MATCHES "(::|\\.|->)[ \t]*[A-Za-z_~][A-Za-z_0-9]*[ \t]*$")
        continue() # a member defined out of its class, or a statement
      endif()
      # PrintTo and operators are overloads for the file's own types.
      if(head MATCHES "([A-Za-z_][A-Za-z_0-9]*)[ \t]*$")
        set(name ${CMAKE_MATCH_1})
        if(NOT name MATCHES "^(PrintTo|operator)$")
          list(APPEND names ${name})
        endif()
      endif()
    endif()
  endforeach()
  set(${names_out} ${names} PARENT_SCOPE)
  set(${alone_out} FALSE PARENT_SCOPE)
endfunction()

# cq_unity(<target>): batches the target's .cpp sources (in their order).
function(cq_unity target)
  if(NOT CQ_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(batch 0)
  set(count 0)
  set(taken)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
    _cq_unity_scan(${path} names alone)
    if(alone)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      continue()
    endif()
    set(clash FALSE)
    foreach(name IN LISTS names)
      if(name IN_LIST taken)
        set(clash TRUE)
        break()
      endif()
    endforeach()
    if(clash OR count GREATER_EQUAL CQ_UNITY_BATCH)
      math(EXPR batch "${batch} + 1")
      set(count 0)
      set(taken)
    endif()
    list(APPEND taken ${names})
    math(EXPR count "${count} + 1")
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP "${target}_${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A test's fixture in an anonymous namespace is, for GCC, a type of an
  # included file once its file is part of a batch: true, and no fault.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()
