# kv_store: the configuration store (SQLite), std and SQLite only.
add_library(kv_store STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ChangeLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceSQLite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MacroSQLite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightSQLite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MacroMngSQLite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadRecordSQLite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SqliteDatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreLocation.cpp
)
target_include_directories(kv_store PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_store PRIVATE SQLite::SQLite3)
