# PE resource reader, DIB decoder and image reader, for reading the bitmaps,
# the version block and the records back out of a built module. Include from
# the top-level CMakeLists.txt.
add_library(vindrel_pe STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pe_resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pe_image.cpp
)
target_include_directories(vindrel_pe PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_compile_features(vindrel_pe PUBLIC cxx_std_20)
