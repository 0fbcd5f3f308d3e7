# kv_alert: the application's alert sheet, shared by every page, and what is read out as it
# appears.
add_library(kv_alert STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AlertSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlertSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/Announcement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Announcement.h)
set_target_properties(kv_alert PROPERTIES AUTOMOC ON)
target_include_directories(kv_alert PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_alert PUBLIC kv_language Qt6::Widgets)
