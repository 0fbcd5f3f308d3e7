# kv_protocol: pure encoders of the configuration protocol's reports and images (std only).
add_library(kv_protocol STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SlotTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MacroTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Lighting.cpp)
target_include_directories(kv_protocol PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_protocol PUBLIC kv_catalogue)
