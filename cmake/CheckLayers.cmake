# Fails the build when a source reaches up a layer: each folder of src/ may
# include only the folders listed for it (the kit never includes the system's
# headers, the base kit nothing but itself; the screen folders never include
# each other), and nothing under src/ includes the console presenter or the
# test support. A new folder of src/ needs its line here.
#
#   cmake -DSOURCE_DIR=<src> -DSTAMP=<file> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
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

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(faults)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" top ${source})
  string(REGEX MATCH "^kit/[^/]+" kitFolder ${source})
  if(NOT kitFolder AND NOT DEFINED allowed_${top})
    list(APPEND faults "${source}: its folder has no rule in cmake/CheckLayers.cmake")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" headerTop ${header})
    string(REGEX MATCH "^kit/[^/]+" headerKit ${header})
    if(NOT header MATCHES "/")
      continue() # a neighbour in the same folder
    endif()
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
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes that cross the layers (see docs/ARCHITECTURE.md):\n  ${text}")
endif()
file(TOUCH ${STAMP})
