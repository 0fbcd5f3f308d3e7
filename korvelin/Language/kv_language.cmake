add_library(kv_language STATIC
  ${CMAKE_CURRENT_LIST_DIR}/LanguageTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ENGLanguage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CHSLanguage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CHTLanguage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LanguageText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopLanguage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRefusalText.cpp
)
target_include_directories(kv_language PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_compile_features(kv_language PUBLIC cxx_std_20)
