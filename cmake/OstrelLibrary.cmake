# ostrel_add_library(<name> SOURCES ... [PUBLIC ...] [PRIVATE ...]): one folder's library.
# Every library includes from src/, so a header is named by its folder: "views/kline/KLineModel.h".
function(ostrel_add_library name)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
endfunction()
