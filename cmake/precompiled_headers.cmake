# Precompiled headers: most of a build's time went into parsing the same Qt
# Widgets and GoogleTest headers in every file. Three header sets are
# compiled once each, in a holder library that links what its users link
# (so that its flags, definitions and -fPIC are theirs), and every target
# that links the same (directly or through our libraries) reuses it:
#   qt        Qt Core, Gui and Widgets: the skinned controls, the window, the
#             services, the tools and the Qt benchmarks
#   qt_test   the same and GoogleTest/GoogleMock: the Qt tests
#   test      GoogleTest/GoogleMock: the tests of the plain C++ rooms
# The plain C++ rooms (lighting/, settings/, openrgb/, ...) get none: they
# must not see a Qt header, and they are small. A file compiles the same with
# or without them (the headers are included before its own, which includes
# them again behind their guards); -DLUMORA_PCH=OFF turns them off.
# QtTest is left out: its header reads QT_TESTCASE_BUILDDIR, which differs
# from one test to the next and would make the compiler refuse the set.

set(_lumora_pch_qt <QApplication> <QWidget> <QPainter> <QImage> <QString> <QTimer> <QObject>)
set(_lumora_pch_std <vector> <string> <cstdint> <cstdio> <cstring> <algorithm> <memory>
    <optional> <functional> <chrono> <thread>)
set(_lumora_pch_gtest <gtest/gtest.h> <gmock/gmock.h>)

# Every buildsystem target of DIR and the folders below it.
function(_lumora_all_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _lumora_all_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The libraries TARGET links, through our own libraries too (their PUBLIC and
# INTERFACE links), as one list.
function(_lumora_link_closure target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(TARGET ${t})
      get_target_property(imported ${t} IMPORTED)
      get_target_property(alias ${t} ALIASED_TARGET)
      if(imported OR alias)
        continue()
      endif()
      get_target_property(type ${t} TYPE)
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${t} LINK_LIBRARIES)
      endif()
      get_target_property(ilinks ${t} INTERFACE_LINK_LIBRARIES)
      foreach(l IN LISTS links ilinks)
        if(l AND NOT l MATCHES "NOTFOUND$" AND NOT l MATCHES "^\\$<")
          list(APPEND todo ${l})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(lumora_precompiled_headers)
  _lumora_all_targets(${CMAKE_SOURCE_DIR} targets)
  # A set is kept per kind and per way of compiling: the compiler takes a
  # set only where it was made with the same position-independent code flag
  # (-fPIC for a library, -fPIE for a program; Qt asks for it, so whatever
  # links Qt has it).
  set(holders "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(NOT sources)
      continue()
    endif()
    _lumora_link_closure(${t} closure)
    set(kind "")
    set(gtest OFF)
    if("GTest::gtest" IN_LIST closure OR "GTest::gmock" IN_LIST closure)
      set(gtest ON)
    endif()
    if("Qt6::Widgets" IN_LIST closure AND gtest)
      set(kind qt_test)
    elseif("Qt6::Widgets" IN_LIST closure)
      set(kind qt)
    elseif(gtest)
      set(kind test)
    else()
      continue()
    endif()
    set(pic OFF)
    get_target_property(own_pic ${t} POSITION_INDEPENDENT_CODE)
    set(qt_links ${closure})
    list(FILTER qt_links INCLUDE REGEX "^Qt6::")
    if(own_pic OR qt_links)
      set(pic ON)
    endif()
    if(type STREQUAL "EXECUTABLE")
      set(way program)
    else()
      set(way library)
    endif()
    set(holder lumora_pch_${kind}_${way})
    if(pic)
      string(APPEND holder _pic)
    endif()
    if(NOT TARGET ${holder})
      _lumora_pch_holder(${holder} ${kind} ${way} ${pic})
    endif()
    target_precompile_headers(${t} REUSE_FROM ${holder})
  endforeach()
endfunction()

# A holder: a program or a library of one empty file, made as its users are.
function(_lumora_pch_holder holder kind way pic)
  if(kind MATCHES "test")
    find_package(GTest REQUIRED)  # (its targets are seen only where it was found)
  endif()
  set(source ${CMAKE_BINARY_DIR}/generated/lumora_pch_holder_${way}.cpp)
  if(way STREQUAL "program")
    file(WRITE ${source} "// The holder of a precompiled header set: nothing of its own.\nint main() { return 0; }\n")
    add_executable(${holder} ${source})
  else()
    file(WRITE ${source} "// The holder of a precompiled header set: nothing of its own.\n")
    add_library(${holder} STATIC ${source})
  endif()
  set_target_properties(${holder} PROPERTIES AUTOMOC OFF POSITION_INDEPENDENT_CODE ${pic})
  set(headers ${_lumora_pch_std})
  if(kind MATCHES "^qt")
    target_link_libraries(${holder} PRIVATE Qt6::Widgets)
    list(APPEND headers ${_lumora_pch_qt})
  endif()
  if(kind MATCHES "test")
    target_link_libraries(${holder} PRIVATE GTest::gtest GTest::gmock)
    list(APPEND headers ${_lumora_pch_gtest})
  endif()
  target_precompile_headers(${holder} PRIVATE ${headers})
endfunction()
