# vindrel-host serve: the live panel, its HTTP server (Debian's cpp-httplib)
# and the page, whose files are compiled in. Include from the top-level
# CMakeLists.txt after vindrel_render, and link vindrel-host to vindrel_serve.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(Threads REQUIRED)

set(VINDREL_WEB_FILES index.html app.js style.css)
set(web_dir ${CMAKE_CURRENT_LIST_DIR}/web)
string(JOIN "," web_file_list ${VINDREL_WEB_FILES})
set(web_sources ${VINDREL_WEB_FILES})
list(TRANSFORM web_sources PREPEND ${web_dir}/)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/web_assets.cpp
  COMMAND ${CMAKE_COMMAND} -DOUT=${CMAKE_CURRENT_BINARY_DIR}/web_assets.cpp -DFILES=${web_file_list}
          -DDIR=${web_dir} -P ${CMAKE_CURRENT_LIST_DIR}/embed_web.cmake
  DEPENDS ${web_sources} ${CMAKE_CURRENT_LIST_DIR}/embed_web.cmake
  COMMENT "Compiling in the page's files"
  VERBATIM)

add_library(vindrel_serve STATIC
  ${CMAKE_CURRENT_LIST_DIR}/click_sounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serve.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/web_assets.cpp
)
target_include_directories(vindrel_serve PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(vindrel_serve PUBLIC vindrel_render PRIVATE PkgConfig::HTTPLIB Threads::Threads)
target_compile_definitions(vindrel_serve INTERFACE VINDREL_WITH_SERVE=1)
