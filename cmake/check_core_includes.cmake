# Fails when a file of the client core includes Qt Widgets or a header of the kit or the screens,
# which a missing include path alone does not catch (<QtWidgets/QWidget>, "ui/...").
# Run as: cmake -DCORE_DIR=<app/core> -DSTAMP=<file> -P check_core_includes.cmake
file(GLOB_RECURSE files "${CORE_DIR}/*.cpp" "${CORE_DIR}/*.h")
set(bad "")
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](QtWidgets/|ui/|pages/)")
  foreach(line IN LISTS lines)
    list(APPEND bad "${f}: ${line}")
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "the client core may not use widgets, the kit or the screens:\n  ${text}")
endif()
file(TOUCH "${STAMP}")
