# The unit tests that need no display, for wasm, run under node by tests/web/run.sh:
# build/web/korvel_unit_tests.js, reading the project's fixtures through node's file system. Left
# out: the tests of the Linux layer's desktop pieces the browser build replaces (dialog programs,
# /proc figures, the memory room: tests/unit/platform/web/ tests the page's), and the log's, which
# sets Linux file attributes (<linux/fs.h>) and locks between processes.
file(GLOB_RECURSE KORVEL_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit/*.cpp)
list(FILTER KORVEL_UNIT_TESTS EXCLUDE REGEX "/tests/unit/(platform/linux/(win32/(dialog_box|memory_figures)|d3d11_memory_room)|diagnostics/log)_test.cpp")
add_executable(korvel_unit_tests ${KORVEL_UNIT_TESTS} ${CMAKE_CURRENT_SOURCE_DIR}/tests/source_dir.cpp
                                 ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/node_dup.cpp)
set_target_properties(korvel_unit_tests PROPERTIES SUFFIX ".js")
target_compile_options(korvel_unit_tests PRIVATE ${KORVEL_WARNINGS})
target_include_directories(korvel_unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_compile_definitions(korvel_unit_tests PRIVATE KORVEL_SOURCE_DIR_DEFAULT="${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(korvel_unit_tests PRIVATE korvel_core ${KORVEL_DEPS}/lib/libgmock.a
                      ${KORVEL_DEPS}/lib/libgtest.a ${KORVEL_DEPS}/lib/libgtest_main.a)
target_link_options(korvel_unit_tests PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sASYNCIFY
                    -sALLOW_MEMORY_GROWTH=1 -sWASM_ASYNC_COMPILATION=0 -sMAX_WEBGL_VERSION=2
                    "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/node_pre.js")
set_property(TARGET korvel_unit_tests APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/node_pre.js)
