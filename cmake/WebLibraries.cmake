# The libraries of the web build: built by scripts/web with emscripten from Debian's source packages into
# RG_WEB_PREFIX (build-web/prefix). The targets carry the names the desktop build's find modules give, so
# the layers link them the same way on both platforms.
set(RG_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build-web/prefix" CACHE PATH "Where scripts/web installs the web libraries")
if(NOT EXISTS "${RG_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No web libraries in ${RG_WEB_PREFIX}: build the page with scripts/web")
endif()

function(rg_web_library target)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES;LINK" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(lib IN LISTS ARG_LIBS)
    list(APPEND libs "${RG_WEB_PREFIX}/lib/${lib}")
  endforeach()
  set(includes "${RG_WEB_PREFIX}/include")
  foreach(dir IN LISTS ARG_INCLUDES)
    list(APPEND includes "${RG_WEB_PREFIX}/include/${dir}")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}"
                                             INTERFACE_LINK_LIBRARIES "${libs};${ARG_LINK}")
endfunction()

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
rg_web_library(SQLite::SQLite3 LIBS libsqlite3.a)
rg_web_library(nlohmann_json::nlohmann_json)
rg_web_library(FastFloat::fast_float)
rg_web_library(PkgConfig::STB LIBS libstb.a INCLUDES stb)
rg_web_library(PNG::PNG LIBS libpng16.a libz.a)
rg_web_library(JPEG::JPEG LIBS libjpeg.a)
# SDL2 draws with WebGL 2 (OpenGL ES 3 through emscripten's GL layer); the page's canvas is #canvas.
rg_web_library(PkgConfig::SDL2 LIBS libSDL2_ttf.a libfreetype.a libSDL2.a INCLUDES SDL2
               LINK "-sMAX_WEBGL_VERSION=2;-sMIN_WEBGL_VERSION=1")
