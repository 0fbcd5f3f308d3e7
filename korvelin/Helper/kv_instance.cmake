# kv_instance: one running Korvelin per user and keyboard kind (lock file and local socket).
add_library(kv_instance STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.h)
set_target_properties(kv_instance PROPERTIES AUTOMOC ON)
target_include_directories(kv_instance PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_instance PUBLIC Qt6::Network Qt6::Core)
