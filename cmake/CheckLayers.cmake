# Fails the build when a source reaches up a layer: each folder of src/ may
# include only the folders listed for it (the kit never includes the system's
# headers, the base kit nothing but itself; the screen folders never include
# each other), and nothing under src/ includes the console presenter or the
# test support. A new folder of src/ needs its line here.
#
# With -DTREE=console it checks the console presenter's folders (app/console)
# the same way: every file sits in a folder, and a folder includes only those
# listed for it below.
#
# Every include is found as the compiler finds it (a quoted one first beside
# the including file, then in src/, app/ and tests/; an angled one in those),
# so the layers hold however an include is written. A project header is
# included one way only, by its path from its folder of the tree in quotes
# ("console/text/TextLine.h", "kit/base/URL.h"): "../text/TextLine.h",
# "TextLine.h" or <console/text/TextLine.h> fail the build, and so does an
# include the check cannot read (#include MACRO).
#
#   cmake -DSOURCE_DIR=<src> -DSTAMP=<file> -P CheckLayers.cmake
#   cmake -DTREE=console -DSOURCE_DIR=<app/console> -DSTAMP=<file> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)

# TOP: the tree whose src/, app/ and tests/ the includes are found in (the
# project's own by default; the build checks' test gives one of its own).
if(NOT DEFINED TOP)
  cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH TOP)
endif()
set(roots ${TOP}/src ${TOP}/app ${TOP}/tests)

# The project header that `line` (an #include of `source`) brings in, as
# `<root>:<path from the root>` (root: src, app or tests) in `found_out`, or ""
# for a header from outside the project. A fault goes to `fault_out`.
function(_cq_included source line found_out fault_out)
  set(${found_out} "" PARENT_SCOPE)
  set(${fault_out} "" PARENT_SCOPE)
  string(REGEX REPLACE "^[ \t]*#[ \t]*include(_next)?[ \t]*" "" written "${line}")
  string(REGEX REPLACE "[ \t]*(//.*|/\\*.*)$" "" written "${written}")
  string(STRIP "${written}" written)
  if(written MATCHES "^\"([^\"]+)\"$")
    set(path ${CMAKE_MATCH_1})
    get_filename_component(dir ${source} DIRECTORY)
    set(candidates ${dir}/${path})
  elseif(written MATCHES "^<([^>]+)>$")
    set(path ${CMAKE_MATCH_1})
    set(candidates)
  else()
    set(${fault_out} "includes ${written}, which the layer check cannot follow" PARENT_SCOPE)
    return()
  endif()
  foreach(root IN LISTS roots)
    list(APPEND candidates ${root}/${path})
  endforeach()
  foreach(candidate IN LISTS candidates)
    if(EXISTS ${candidate} AND NOT IS_DIRECTORY ${candidate})
      cmake_path(NORMAL_PATH candidate)
      foreach(root IN LISTS roots)
        cmake_path(IS_PREFIX root ${candidate} NORMALIZE inside)
        if(inside)
          cmake_path(RELATIVE_PATH candidate BASE_DIRECTORY ${root} OUTPUT_VARIABLE relative)
          cmake_path(GET root FILENAME rootName)
          set(${found_out} "${rootName}:${relative}" PARENT_SCOPE)
          if(NOT written STREQUAL "\"${relative}\"")
            set(${fault_out} "includes ${written}: a project header is included as \"${relative}\"" PARENT_SCOPE)
          endif()
          return()
        endif()
      endforeach()
    endif()
  endforeach()
  if(written MATCHES "^\"")
    set(${fault_out} "includes ${written}, which is no project header: a header from outside is included as <${path}>" PARENT_SCOPE)
  endif()
endfunction()

set(faults)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)

if(TREE STREQUAL "console")
  # Bottom up (see docs/ARCHITECTURE.md); pictures and frame never include
  # each other.
  set(allowed_text text)
  set(allowed_pictures text pictures)
  set(allowed_frame text frame)
  set(allowed_drawers text pictures frame drawers)
  set(allowed_presenter ${allowed_drawers} presenter)
  set(allowed_input ${allowed_presenter} input)
  set(allowed_terminal ${allowed_input} terminal)

  foreach(source IN LISTS sources)
    if(NOT source MATCHES "^([^/]+)/")
      list(APPEND faults "app/console/${source}: not in a folder of app/console")
      continue()
    endif()
    set(folder ${CMAKE_MATCH_1})
    if(NOT DEFINED allowed_${folder})
      list(APPEND faults "app/console/${source}: its folder has no rule in cmake/CheckLayers.cmake")
      continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      _cq_included(${SOURCE_DIR}/${source} "${line}" found fault)
      if(fault)
        list(APPEND faults "app/console/${source} ${fault}")
      endif()
      if(found MATCHES "^src:" OR NOT found)
        continue() # the system's headers lie below the presenter
      endif()
      if(NOT found MATCHES "^app:console/([^/]+)/" OR NOT CMAKE_MATCH_1 IN_LIST allowed_${folder})
        string(REGEX REPLACE "^[a-z]+:" "" header "${found}")
        list(APPEND faults "app/console/${source} includes ${header}")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(REMOVE_DUPLICATES faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes that cross the console's layers (see docs/ARCHITECTURE.md):\n  ${text}")
  endif()
  file(TOUCH ${STAMP})
  return()
endif()

set(kit_io kit/base kit/net kit/security kit/image)
set(allowed_kit/base kit/base)
set(allowed_kit/net ${kit_io})
set(allowed_kit/security ${kit_io})
set(allowed_kit/image ${kit_io})
set(allowed_kit/vips kit/base kit/image)
set(allowed_kit/ui ${kit_io} kit/ui)
set(allowed_kit/services kit/base kit/services)

# The system's folders, bottom up (see docs/ARCHITECTURE.md).
set(allowed_core kit core)
set(allowed_styledtext kit core styledtext)
set(allowed_rows kit core styledtext rows)
set(allowed_composer kit core styledtext composer)
set(below_screens kit core styledtext rows composer)
set(allowed_reading ${below_screens} reading)
set(allowed_messaging ${below_screens} messaging)
set(allowed_community ${below_screens} community)
set(allowed_editions ${below_screens} reading messaging community editions)

foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" top ${source})
  string(REGEX MATCH "^kit/[^/]+" kitFolder ${source})
  if(NOT kitFolder AND NOT DEFINED allowed_${top})
    list(APPEND faults "${source}: its folder has no rule in cmake/CheckLayers.cmake")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    _cq_included(${SOURCE_DIR}/${source} "${line}" found fault)
    if(fault)
      list(APPEND faults "${source} ${fault}")
    endif()
    if(NOT found)
      continue()
    endif()
    string(REGEX REPLACE "^[a-z]+:" "" header "${found}")
    if(NOT found MATCHES "^src:")
      list(APPEND faults "${source} includes ${header}") # the console presenter or the test support
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" headerTop ${header})
    string(REGEX MATCH "^kit/[^/]+" headerKit ${header})
    if(kitFolder)
      if(NOT headerKit OR NOT headerKit IN_LIST allowed_${kitFolder})
        list(APPEND faults "${source} includes ${header}")
      endif()
    elseif(NOT headerTop IN_LIST allowed_${top})
      list(APPEND faults "${source} includes ${header}")
    endif()
  endforeach()
endforeach()
if(faults)
  list(REMOVE_DUPLICATES faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes that cross the layers (see docs/ARCHITECTURE.md):\n  ${text}")
endif()
file(TOUCH ${STAMP})
