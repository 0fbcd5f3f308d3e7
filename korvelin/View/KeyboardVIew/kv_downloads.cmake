# kv_downloads: the download sequences (std only): read the store, build the images, send them.
add_library(kv_downloads STATIC
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardViewSendData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardViewSendKeyData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardViewSendMacroData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardViewSendLightData.cpp)
target_include_directories(kv_downloads PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_downloads PUBLIC kv_protocol kv_transport kv_store kv_catalogue)
