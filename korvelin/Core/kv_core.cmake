# kv_core: what a connection does beneath the window, std only: the sender thread of its
# downloads.
add_library(kv_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DownloadQueue.cpp)
target_include_directories(kv_core PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_core PUBLIC kv_transport kv_store Threads::Threads)
