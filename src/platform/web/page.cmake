# The page: build/web/korvel.html (ours, not emscripten's shell), korvel.js, korvel.wasm, and
# korvel.data: the game's files (config.ini, Shaders/, Models/ and the two fonts) packed into the
# page's file system, where the game finds them as in its project folder.
set_target_properties(korvel PROPERTIES SUFFIX ".js")
set(KORVEL_FONT_FILES /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
                      /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
set(KORVEL_PACKED)
foreach(font ${KORVEL_FONT_FILES})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} is missing (fonts-liberation2, fonts-dejavu-core)")
  endif()
  get_filename_component(name ${font} NAME)
  list(APPEND KORVEL_PACKED "SHELL:--preload-file ${font}@/fonts/${name}")
endforeach()
list(APPEND KORVEL_PACKED "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/config.ini@/config.ini"
     "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/Shaders@/Shaders"
     "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/Models@/Models")
file(GLOB KORVEL_PACKED_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Shaders/* ${CMAKE_CURRENT_SOURCE_DIR}/Models/*)
list(APPEND KORVEL_PACKED_FILES ${CMAKE_CURRENT_SOURCE_DIR}/config.ini ${KORVEL_FONT_FILES})
set_property(TARGET korvel APPEND PROPERTY LINK_DEPENDS ${KORVEL_PACKED_FILES})

# The game's loop stays a loop: Asyncify suspends it where a frame is presented (and where a message
# box waits for its OK) and the browser resumes it. The page calls main itself (INVOKE_RUN=0).
target_link_options(korvel PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sENVIRONMENT=web
  "SHELL:-sEXPORTED_RUNTIME_METHODS=callMain,FS,UTF8ToString,ENV"
  ${KORVEL_PACKED})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/korvel.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/page/korvel.html
          ${CMAKE_BINARY_DIR}/korvel.html
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/page/korvel.html
  COMMENT "Writing korvel.html")
add_custom_target(korvel_page ALL DEPENDS ${CMAKE_BINARY_DIR}/korvel.html)
