# PE image and resource readers and the DIB decoder, for reading the records,
# bitmaps and version block back out of a built module. Include from the
# top-level CMakeLists.txt.
add_library(vindrel_pe STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pe_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pe_resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dib.cpp
)
target_include_directories(vindrel_pe PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_compile_features(vindrel_pe PUBLIC cxx_std_20)
