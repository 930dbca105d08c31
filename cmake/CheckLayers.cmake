# Refuses an include that points up: every quoted include under src/ is written from
# the one include root (src/), and may name only a part that the including part links.
# An include in angle brackets that names a project header (a path under one of the
# parts) is held to the same rule; other angle-bracket includes are the system's.
# Run with cmake -DSOURCE_DIR=<repo> -P CheckLayers.cmake; every library depends on it.
#
# Order, lowest first: core < gfx < window < controls < layout, access < report < handles <
# demo. The handles stand in layers of their own: handles (Fwd.h: names only) <
# handles/geometry (pure geometry: no control, no window) < handles/handle (the handle
# control, its ghost, history and keys) < handles/design (the editing controller and
# design mode). The backends stand on the window layer (the browser's also on the
# access layer, whose tree it mirrors into the page); the accessibility adapter
# (backends/atk) on the access layer's interfaces. The program's own entry points
# (src/demo/Project1*.cpp) choose a backend, so they may also name the backends.

cmake_minimum_required(VERSION 3.20)

set(parts core gfx window controls layout access backends/headless backends/sdl backends/web backends/atk
          report handles/geometry handles/handle handles/design handles demo)
set(uses_core core)
set(uses_gfx core gfx)
set(uses_window core gfx window)
set(uses_controls ${uses_window} controls)
set(uses_layout ${uses_controls} layout)
set(uses_access ${uses_controls} access)
set(uses_backends/headless ${uses_window} backends/headless)
set(uses_backends/sdl ${uses_window} backends/sdl)
# The browser's backend mirrors the accessible tree into its page.
set(uses_backends/web ${uses_access} backends/web)
# The desktop accessibility adapter, a module that sees the access layer's interfaces only.
set(uses_backends/atk ${uses_window} access backends/atk)
set(uses_report ${uses_layout} access report)
set(uses_handles core handles)
set(uses_handles/geometry core handles handles/geometry)
set(uses_handles/handle ${uses_layout} access handles handles/geometry handles/handle)
set(uses_handles/design ${uses_handles/handle} handles/design)
set(uses_demo ${uses_layout} report ${uses_handles/design} demo)
set(uses_program ${uses_demo} backends/headless backends/sdl backends/web)

# The part a path under src/ belongs to, or "" when it names none.
function(part_of path out)
  set(result "")
  foreach(part ${parts})
    if(part MATCHES "^backends/")
      set(prefix "${part}/")
    elseif(part MATCHES "^(report|handles|demo)$" OR part MATCHES "^handles/")
      set(prefix "${part}/")
    else()
      set(prefix "toolkit/${part}/")
    endif()
    string(FIND "${path}" "${prefix}" at)
    if(at EQUAL 0)
      set(result ${part})
      break()
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src
     ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.c)
set(faults "")
foreach(source ${sources})
  part_of(${source} own)
  if(own STREQUAL "")
    string(APPEND faults "\n  src/${source}: lies in no part (put it in a layer folder)")
    continue()
  endif()
  set(allowed ${uses_${own}})
  if(source MATCHES "^demo/Project1[A-Za-z]*\\.cpp$")
    set(allowed ${uses_program})
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(header "${CMAKE_MATCH_1}")
      set(written "\"${header}\"")
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
      set(header "${CMAKE_MATCH_1}")
      set(written "<${header}>")
      part_of(${header} theirs)
      if(theirs STREQUAL "")
        continue()  # the system's or a library's
      endif()
    else()
      continue()
    endif()
    part_of(${header} theirs)
    if(theirs STREQUAL "" OR NOT EXISTS ${SOURCE_DIR}/src/${header})
      string(APPEND faults "\n  src/${source}: ${written} is not a path from src/")
    elseif(NOT theirs IN_LIST allowed)
      string(APPEND faults "\n  src/${source} (${own}) includes ${written} (${theirs}), which it may not use")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes against the layering:${faults}")
endif()
