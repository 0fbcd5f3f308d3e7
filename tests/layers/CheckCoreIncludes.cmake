# Fails when a source of Korvelin's core folders includes a header from View/: the catalogue,
# the report encoders and the store sit below the windows, and layers point one way. The download
# sequences (View/KeyboardVIew/KeyboardViewSend*.h) are std-only core code kept where the design
# names them; Core/ alone calls them.
#   cmake -DKORVELIN_DIR=<tree>/korvelin -P CheckCoreIncludes.cmake
if(NOT IS_DIRECTORY "${KORVELIN_DIR}")
  message(FATAL_ERROR "KORVELIN_DIR is not a folder: '${KORVELIN_DIR}'")
endif()
set(core_folders Catalogue Core Protocol SQLite)
set(offenders "")
foreach(folder IN LISTS core_folders)
  file(GLOB_RECURSE sources "${KORVELIN_DIR}/${folder}/*.h" "${KORVELIN_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]View/")
    foreach(hit IN LISTS hits)
      if(folder STREQUAL "Core" AND hit MATCHES "View/KeyboardVIew/KeyboardViewSend[A-Za-z]*\\.h")
        continue()
      endif()
      file(RELATIVE_PATH rel "${KORVELIN_DIR}" "${source}")
      string(STRIP "${hit}" hit)
      list(APPEND offenders "  korvelin/${rel}: ${hit}")
    endforeach()
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "core sources include headers from View/:\n${text}")
endif()
