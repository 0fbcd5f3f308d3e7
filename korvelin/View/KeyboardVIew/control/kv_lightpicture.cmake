# kv_lightpicture: the lighting picture (one widget painting a colour item per key under the
# keyboard image), its builder and the catalogue-colour preview, shared by the lighting and
# settings pages.
add_library(kv_lightpicture STATIC
  ${CMAKE_CURRENT_LIST_DIR}/KeyColorView.h
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardLightView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardLightView.h)
set_target_properties(kv_lightpicture PROPERTIES AUTOMOC ON)
target_include_directories(kv_lightpicture PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_lightpicture PUBLIC kv_keypage kv_lightwidgets kv_catalogue Qt6::Widgets)
