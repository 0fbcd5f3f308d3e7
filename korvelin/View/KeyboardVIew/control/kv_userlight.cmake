# kv_userlight: the widgets of the user lighting page - the picture with its marks and
# selection band, and the scheme list's rows.
add_library(kv_userlight STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FrameSelectView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameSelectView.h
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardUserLightView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardUserLightView.h
  ${CMAKE_CURRENT_LIST_DIR}/UserLightItemView.h)
set_target_properties(kv_userlight PROPERTIES AUTOMOC ON)
target_include_directories(kv_userlight PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_userlight PUBLIC kv_keypage kv_lightwidgets kv_lightpicture Qt6::Widgets)
