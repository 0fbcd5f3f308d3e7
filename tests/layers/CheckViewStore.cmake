# Fails when a window, page or widget source under View/ includes the store, the transport or the
# download sequences' link: they edit through the core (Core/) and never reach the store or the
# keyboard themselves. The download sequences (View/KeyboardVIew/KeyboardViewSend*) are core code
# and are not checked.
#   cmake -DKORVELIN_DIR=<tree>/korvelin -P CheckViewStore.cmake
if(NOT IS_DIRECTORY "${KORVELIN_DIR}")
  message(FATAL_ERROR "KORVELIN_DIR is not a folder: '${KORVELIN_DIR}'")
endif()
file(GLOB_RECURSE sources "${KORVELIN_DIR}/View/*.h" "${KORVELIN_DIR}/View/*.cpp")
set(offenders "")
foreach(source IN LISTS sources)
  get_filename_component(name "${source}" NAME)
  if(name MATCHES "^KeyboardViewSend")
    continue()
  endif()
  file(STRINGS "${source}" hits
       REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](SQLite/DeviceSQLite|SQLite/SettingKeys|Helper/DeviceComm|View/KeyboardVIew/KeyboardViewSendData)\\.h")
  foreach(hit IN LISTS hits)
    file(RELATIVE_PATH rel "${KORVELIN_DIR}" "${source}")
    string(STRIP "${hit}" hit)
    list(APPEND offenders "  korvelin/${rel}: ${hit}")
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "window sources reach the store or the transport:\n${text}")
endif()
