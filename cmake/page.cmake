# The page: built with npm into ui/dist/, then every file of it compressed with brotli into a
# generated table that the static library vimlo_page serves from (app_definition/). Which
# Node.js builds it is decided at build time, by scripts/page-node.

set(VIMLO_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
set(VIMLO_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
file(MAKE_DIRECTORY ${VIMLO_PAGE_DIR})

file(GLOB_RECURSE VIMLO_UI_SOURCES CONFIGURE_DEPENDS
    ${VIMLO_UI_DIR}/src/* ${VIMLO_UI_DIR}/public/*)
list(APPEND VIMLO_UI_SOURCES
    ${VIMLO_UI_DIR}/index.html ${VIMLO_UI_DIR}/package.json ${VIMLO_UI_DIR}/package-lock.json
    ${VIMLO_UI_DIR}/vite.config.ts ${VIMLO_UI_DIR}/tsconfig.json
    ${CMAKE_SOURCE_DIR}/CMakeLists.txt) # the page shows the project's version

add_custom_command(
    OUTPUT ${VIMLO_PAGE_DIR}/dist.stamp
    COMMAND ${CMAKE_COMMAND} -DVIMLO_SCRIPTS_DIR=${CMAKE_SOURCE_DIR}/scripts -DVIMLO_UI_DIR=${VIMLO_UI_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/page_build.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${VIMLO_PAGE_DIR}/dist.stamp
    DEPENDS ${VIMLO_UI_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/page_build.cmake
            ${CMAKE_SOURCE_DIR}/scripts/page-node ${CMAKE_SOURCE_DIR}/scripts/page-install-stamp
    COMMENT "Building the page (npm run build)"
    VERBATIM)

add_executable(vimlo_embed_page ${CMAKE_SOURCE_DIR}/app_definition/generator/embed_page.cpp)
target_link_libraries(vimlo_embed_page PRIVATE PkgConfig::BROTLI)

add_custom_command(
    OUTPUT ${VIMLO_PAGE_DIR}/embedded_page.cpp
    COMMAND vimlo_embed_page ${VIMLO_UI_DIR}/dist ${VIMLO_PAGE_DIR}/embedded_page.cpp
    DEPENDS vimlo_embed_page ${VIMLO_PAGE_DIR}/dist.stamp
    COMMENT "Embedding the page's files"
    VERBATIM)

add_library(vimlo_page STATIC
    ${CMAKE_SOURCE_DIR}/app_definition/embedded_assets.cpp
    ${VIMLO_PAGE_DIR}/embedded_page.cpp)
target_include_directories(vimlo_page PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vimlo_page PUBLIC PkgConfig::BROTLI)

# The tests check the table against the built files; vimlo_tests is defined after this file
# is included, so the link is added once the whole project has been read.
function(vimlo_link_page_into_tests)
    if(TARGET vimlo_tests)
        target_link_libraries(vimlo_tests PRIVATE vimlo_page)
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vimlo_link_page_into_tests)
