cmake_minimum_required(VERSION 3.25)
# Fails when a file includes a folder above its own, or a Qt Widgets header below ui/.
# Run with -DSOURCE_DIR=<checkout> -DWIDGET_HEADERS=<comma-separated header names>.
set(core_layers config card data training)
set(upper_folders ui exchange updater)
# Widget code allowed below ui/: the message boxes' widget implementation, the
# chart painter of the report layer (Qt Charts draws only through a graphics scene),
# and the sizing of columns and windows to their texts, which both programs' windows
# use (migrel links no ui/ library).
set(widget_code_allowed platform/messagebox.cpp platform/chart.cpp platform/designsize.cpp)

string(REPLACE "," ";" widget_headers "${WIDGET_HEADERS}")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp
     ${SOURCE_DIR}/core/*.h ${SOURCE_DIR}/core/*.cpp)

set(faults "")
foreach(source ${sources})
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  string(REGEX MATCH "^[^/]+" folder ${source})
  set(layer -1)
  if(folder STREQUAL "core")
    string(REGEX MATCH "^core/([^/]+)/" _ ${source})
    list(FIND core_layers "${CMAKE_MATCH_1}" layer)
    if(layer EQUAL -1)
      list(APPEND faults "${source}: core/ keeps its code in the folders ${core_layers}")
    endif()
  endif()
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" included "${line}")
    string(REGEX MATCH "^[^/]+" included_folder "${included}")
    if("${included_folder}" IN_LIST upper_folders)
      list(APPEND faults "${source}: includes ${included} from above it")
    elseif(folder STREQUAL "platform" AND "${included_folder}" STREQUAL "core")
      list(APPEND faults "${source}: the platform layer includes ${included}")
    elseif(folder STREQUAL "core" AND "${included_folder}" STREQUAL "core")
      string(REGEX MATCH "^core/([^/]+)/" _ "${included}")
      list(FIND core_layers "${CMAKE_MATCH_1}" included_layer)
      if(included_layer GREATER layer)
        list(APPEND faults "${source}: includes ${included}, a layer above its own")
      endif()
    endif()
    string(REGEX REPLACE "^QtWidgets/" "" header_name "${included}")
    if("${header_name}" IN_LIST widget_headers AND NOT source IN_LIST widget_code_allowed)
      list(APPEND faults "${source}: Qt Widgets code below ui/ (${included})")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layering:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of platform/ and core/ keep the layering")
