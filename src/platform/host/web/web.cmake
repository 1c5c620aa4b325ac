# SPDX-License-Identifier: GPL-3.0-or-later
# web.cmake -- the build for the browser and for Node, with Debian's
# emscripten (emcmake cmake -S . -B build-web ...; ./play --web does it).
#
#   fizzpop_site  build-web/site/: index.html, fizzpop.js, fizzpop.wasm and
#                 fizzpop.data (the data files), the whole site
#   fizzpop_node  build-web/node/fizzpop.js: the program under Node, headless,
#                 on the real file system (tests run it as they run the native one)
#
# FIZZPOP_WEB_DATA names the data folder a native build made (build/data);
# FIZZPOP_WEB_LIBS the zlib and libpng that tools/web/libs.sh built.
set(FIZZPOP_WEB_DATA "" CACHE PATH "The data folder of a native build")
set(FIZZPOP_WEB_LIBS "" CACHE PATH "zlib and libpng built for the web (tools/web/libs.sh)")
if(NOT FIZZPOP_WEB_DATA OR NOT FIZZPOP_WEB_LIBS)
  message(FATAL_ERROR "the web build needs -DFIZZPOP_WEB_DATA=DIR and -DFIZZPOP_WEB_LIBS=DIR")
endif()
set(WEB_DIR ${CMAKE_SOURCE_DIR}/src/platform/host/web)

add_library(web_png STATIC IMPORTED)
set_target_properties(web_png PROPERTIES IMPORTED_LOCATION ${FIZZPOP_WEB_LIBS}/lib/libpng.a
  INTERFACE_INCLUDE_DIRECTORIES ${FIZZPOP_WEB_LIBS}/include)
add_library(web_z STATIC IMPORTED)
set_target_properties(web_z PROPERTIES IMPORTED_LOCATION ${FIZZPOP_WEB_LIBS}/lib/libz.a
  INTERFACE_INCLUDE_DIRECTORIES ${FIZZPOP_WEB_LIBS}/include)

# The game and the virtual PC, as in the native build; the window's front
# end stays out, the page's is linked into the site alone.
file(GLOB_RECURSE FIZZPOP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER FIZZPOP_SOURCES EXCLUDE REGEX "/src/platform/host/(sdl|web)/")
add_library(fizzpop_lib STATIC ${FIZZPOP_SOURCES} ${WEB_DIR}/web_libc.cpp)
target_include_directories(fizzpop_lib PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(fizzpop_lib PUBLIC FIZZPOP_VERSION="${PROJECT_VERSION}")
target_compile_options(fizzpop_lib PUBLIC -Os)
target_link_libraries(fizzpop_lib PUBLIC web_png web_z)

set(FIZZPOP_DATA_FILES zemo.lcr fptitle.lcr fpplay.lcr fp.gsk fp.gso fpsfx.dbk fpsfx.dbo readme.txt)
set(WEB_PRELOAD)
set(WEB_DATA_DEPENDS)
foreach(f ${FIZZPOP_DATA_FILES})
  list(APPEND WEB_PRELOAD "SHELL:--preload-file ${FIZZPOP_WEB_DATA}/${f}@/data/${f}")
  list(APPEND WEB_DATA_DEPENDS ${FIZZPOP_WEB_DATA}/${f})
endforeach()

# Emscripten's links of 3.1.6: -O1 and above run Debian's acorn, found
# through NODE_PATH (set by ./play --web and the tests).
set(WEB_LINK -Os -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

# The site: the game's waits sleep in the browser's event loop.  They are
# reached through the host's table of functions, so indirect calls are
# instrumented too; the unwound stack of the game's deepest waits needs
# more than the default 4 KB.  Code that never reaches a wait stays as it
# is (a third less code to send): the C++ and C libraries, zlib and libpng,
# whose callbacks are all ours and never wait.
set(WEB_NEVER_WAIT "std::*" "void.std::*" "bool.std::*" "int.std::*" "virtual.thunk.to.std::*"
  "__cxxabiv1::*" "png_*" "deflate*" "inflate*" "*printf*" "*scanf*" "strto*")
list(JOIN WEB_NEVER_WAIT "','" WEB_NEVER_WAIT)
add_executable(fizzpop_site ${CMAKE_SOURCE_DIR}/src/main.cpp ${WEB_DIR}/web_host.cpp ${WEB_DIR}/web_input.cpp)
target_link_libraries(fizzpop_site PRIVATE fizzpop_lib)
set_target_properties(fizzpop_site PROPERTIES OUTPUT_NAME fizzpop SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site
  LINK_DEPENDS "${WEB_DIR}/page/page.js;${WEB_DIR}/web_page.js;${WEB_DATA_DEPENDS}")
target_link_options(fizzpop_site PRIVATE ${WEB_LINK} -sENVIRONMENT=web -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=65536 "-sASYNCIFY_IMPORTS=['web_page_sleep']"
  "-sASYNCIFY_REMOVE=['${WEB_NEVER_WAIT}']" -sFORCE_FILESYSTEM=1 -lidbfs.js
  --js-library ${WEB_DIR}/web_page.js --pre-js ${WEB_DIR}/page/page.js ${WEB_PRELOAD})
add_custom_command(TARGET fizzpop_site POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_DIR}/page/index.html ${CMAKE_BINARY_DIR}/site/index.html)

# Under Node: the headless host on the real file system, the process's
# environment and exit status.
add_executable(fizzpop_node ${CMAKE_SOURCE_DIR}/src/main.cpp ${WEB_DIR}/web_node.cpp)
target_link_libraries(fizzpop_node PRIVATE fizzpop_lib)
set_target_properties(fizzpop_node PROPERTIES OUTPUT_NAME fizzpop SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/node LINK_DEPENDS ${WEB_DIR}/node_pre.js)
target_link_options(fizzpop_node PRIVATE ${WEB_LINK} -sENVIRONMENT=node -sNODERAWFS=1
  --pre-js ${WEB_DIR}/node_pre.js)

# For the benchmark alone (bench/web/run.sh): the Node program with and
# without the site's ASYNCIFY instrumentation, to weigh what it costs; both
# on Emscripten's own file system with the data inside, as the site has it.
set(WEB_EMBED)
foreach(f ${FIZZPOP_DATA_FILES})
  list(APPEND WEB_EMBED "SHELL:--embed-file ${FIZZPOP_WEB_DATA}/${f}@/data/${f}")
endforeach()
foreach(kind plain asyncify)
  add_executable(fizzpop_bench_${kind} EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/src/main.cpp ${WEB_DIR}/web_node.cpp)
  target_link_libraries(fizzpop_bench_${kind} PRIVATE fizzpop_lib)
  set_target_properties(fizzpop_bench_${kind} PROPERTIES OUTPUT_NAME fizzpop SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-${kind})
  target_link_options(fizzpop_bench_${kind} PRIVATE ${WEB_LINK} -sENVIRONMENT=node --pre-js ${WEB_DIR}/node_pre.js
    ${WEB_EMBED})
endforeach()
target_link_options(fizzpop_bench_asyncify PRIVATE -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_REMOVE=['${WEB_NEVER_WAIT}']")
