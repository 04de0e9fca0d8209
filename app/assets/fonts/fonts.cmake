# The icon fonts come from pinned npm packages (package-lock.json). They are installed here at
# configure time, again whenever the lock changes, and compiled into the application as resources.
set(LANZO_FONTS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(_lock ${LANZO_FONTS_DIR}/package-lock.json)
set(_installed ${LANZO_FONTS_DIR}/node_modules/.package-lock.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_lock})
if(NOT EXISTS ${_installed} OR ${_lock} IS_NEWER_THAN ${_installed})
  find_program(NPM_EXECUTABLE npm)
  if(NOT NPM_EXECUTABLE)
    message(FATAL_ERROR "npm is needed to install the icon fonts: run scripts/setup.sh")
  endif()
  message(STATUS "Installing the icon fonts (npm ci)")
  execute_process(COMMAND ${NPM_EXECUTABLE} ci --no-audit --no-fund --ignore-scripts
                  WORKING_DIRECTORY ${LANZO_FONTS_DIR} RESULT_VARIABLE _npm_result)
  if(NOT _npm_result EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${LANZO_FONTS_DIR}")
  endif()
endif()
