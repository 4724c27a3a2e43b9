# Programs that drive the back end from outside, for tests and for people checking a change.
add_executable(vimlo-invoke
    ${CMAKE_CURRENT_LIST_DIR}/vimlo_invoke.cpp
    ${CMAKE_CURRENT_LIST_DIR}/headless_windows.cpp)
target_include_directories(vimlo-invoke PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vimlo-invoke PRIVATE vimlo_core)
set_target_properties(vimlo-invoke PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/tools)
# The suites find it next to themselves.
add_dependencies(vimlo_tests vimlo-invoke)
target_compile_definitions(vimlo_tests PRIVATE VIMLO_INVOKE_PATH="$<TARGET_FILE:vimlo-invoke>")
