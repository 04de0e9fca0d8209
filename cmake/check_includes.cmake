# Fails when a file of one layer includes a header of a layer above it, which a missing include path alone does
# not catch: the client core may not use widgets, the kit or the screens (<QtWidgets/QWidget>, "ui/..."), and the
# kit may not use the screens ("pages/...").
# Run as: cmake -DDIR=<folder> -DFORBID=<prefixes, |-separated> -DWHAT=<text> -DSTAMP=<file> -P check_includes.cmake
file(GLOB_RECURSE files "${DIR}/*.cpp" "${DIR}/*.h")
set(bad "")
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${FORBID})")
  foreach(line IN LISTS lines)
    list(APPEND bad "${f}: ${line}")
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "${WHAT}:\n  ${text}")
endif()
file(TOUCH "${STAMP}")
