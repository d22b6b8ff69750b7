# The build's own checks, each on a small tree of its own:
#  - the layer check refuses an include that reaches up a layer however it is
#    written, and an include of a project header written any other way than
#    by its path in quotes (layers/);
#  - the unity scan keeps apart the files of each pair in unity/ that would
#    change each other's meaning in one batch (a one-line template, unscoped
#    enumerators, an indented anonymous namespace, a file-level `using
#    namespace`, a macro from a header, an overload or a type named after its
#    namespace), compiles a file with a macro alone,
#    batches files that cannot clash together, and batches again when a
#    file's names change;
#  - no source is compiled by two targets, however the second came to it
#    (owners/).
#
#   cmake -DSCAN=<cq-unity-scan, or empty> -DWORK=<scratch folder> -P BuildChecksTest.cmake
cmake_minimum_required(VERSION 3.25)
set(here ${CMAKE_CURRENT_LIST_DIR})
set(failures)

macro(fail message)
  list(APPEND failures "${message}")
endmacro()

# Layers.
set(expected_src
  "core/Forum.h includes <reading/ForumScreen.h>: a project header is included as \"reading/ForumScreen.h\""
  "core/Forum.h includes \"../reading/ForumScreen.h\": a project header is included as \"reading/ForumScreen.h\""
  "core/Forum.h includes reading/ForumScreen.h"
  "core/Forum.h includes support/FakeTransport.h"
  "core/Forum.h includes \"sqlite3.h\", which is no project header"
  "core/Forum.h includes CQ_HEADER, which the layer check cannot follow")
set(expected_console
  "app/console/text/TextLine.h includes \"../drawers/Drawers.h\": a project header is included as \"console/drawers/Drawers.h\""
  "app/console/text/TextLine.h includes <console/drawers/Drawers.h>: a project header is included as \"console/drawers/Drawers.h\""
  "app/console/text/TextLine.h includes console/drawers/Drawers.h"
  "app/console/text/TextLine.h includes \"Lines.h\": a project header is included as \"console/text/Lines.h\"")
foreach(tree IN ITEMS src console)
  if(tree STREQUAL "console")
    set(args -DTREE=console -DSOURCE_DIR=${here}/layers/app/console)
  else()
    set(args -DSOURCE_DIR=${here}/layers/src)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} ${args} -DTOP=${here}/layers -DSTAMP=${WORK}/layers-${tree}.stamp
    -P ${here}/../../cmake/CheckLayers.cmake RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT failed)
    fail("the ${tree} layer check passed a tree with faults")
  endif()
  foreach(line IN LISTS expected_${tree})
    string(FIND "${out}" "${line}" at)
    if(at EQUAL -1)
      fail("the ${tree} layer check did not say: ${line}")
    endif()
  endforeach()
  # The includes written as they should be, up or down the layers.
  foreach(right IN ITEMS "includes \"kit/base/Text.h\"" "includes \"console/text/Lines.h\"" "Drawers.h includes")
    string(FIND "${out}" "${right}" at)
    if(NOT at EQUAL -1)
      fail("the ${tree} layer check refused what is right: ${right}")
    endif()
  endforeach()
endforeach()

# Sources compiled by two targets, wherever the second comes from.
set(owners ${WORK}/owners)
file(REMOVE_RECURSE ${owners})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${here}/owners -B ${owners} -DCQ_SOURCE_OWNERS=${here}/../../cmake/SourceOwners.cmake
  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT failed)
  fail("the source owners check passed a tree with faults")
endif()
foreach(line IN ITEMS "lib/Text.cpp is compiled by base, prog" "lib/Shared.cpp is compiled by base, other"
    "lib/Extra.cpp is compiled by extra, tool" "lib/Core.cpp is compiled by fuzzlinks, which also links base")
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    fail("the source owners check did not say: ${line}\n${out}")
  endif()
endforeach()
string(FIND "${out}" "Other.cpp" at)
if(NOT at EQUAL -1)
  fail("the source owners check refused an instrumented copy that links nothing of the original")
endif()

# Unity batches.
if(SCAN)
  set(unity ${WORK}/unity)
  file(REMOVE_RECURSE ${unity})
  file(COPY ${here}/unity/ DESTINATION ${unity})
  # Each pair's first file comes first, so that its partner would join its batch.
  set(firsts Scale Fruit Indented Kit Tinted Heavier Weighed Homely Plain)
  set(seconds Weights Orchard Painter Ruler Tint Lighter Rooted Named Other)
  set(order ${firsts} ${seconds} Defines)
  function(batch out order)
    set(paths)
    foreach(name IN LISTS order)
      list(APPEND paths ${unity}/${name}.cpp)
    endforeach()
    # Batches large enough for every file: only clashes keep files apart.
    execute_process(COMMAND ${SCAN} t 64 ${unity}/batches.cmake --project ${unity} -- ${paths} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "the unity scan failed")
    endif()
    include(${unity}/batches.cmake)
    foreach(name group IN ZIP_LISTS order CQ_UNITY_GROUPS)
      set(${out}_${name} "${group}" PARENT_SCOPE)
    endforeach()
  endfunction()
  batch(group "${order}")
  foreach(first second IN ZIP_LISTS firsts seconds)
    if(first STREQUAL "Plain")
      if(NOT group_Plain STREQUAL group_Other OR group_Plain STREQUAL "")
        fail("Plain.cpp and Other.cpp cannot clash, yet were not batched together")
      endif()
    elseif(group_${first} STREQUAL group_${second})
      fail("${first}.cpp and ${second}.cpp share a batch")
    elseif(group_${second} STREQUAL "")
      fail("${second}.cpp compiles alone: it needs only a batch of its own")
    endif()
  endforeach()
  if(NOT group_Defines STREQUAL "")
    fail("Defines.cpp, which defines a macro, is in a batch")
  endif()
  # Weights.cpp's helper renamed: it may now join Scale.cpp.
  file(READ ${unity}/Weights.cpp text)
  string(REPLACE "weigh" "weighInGrams" text "${text}")
  file(WRITE ${unity}/Weights.cpp "${text}")
  batch(renamed "Scale;Weights")
  if(NOT renamed_Weights STREQUAL renamed_Scale)
    fail("Weights.cpp, its clash renamed, did not join Scale.cpp")
  endif()
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "The layer check and the unity scan hold.")
