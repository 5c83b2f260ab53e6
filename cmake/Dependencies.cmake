# Third-party libraries. The platform layer gets the platform libraries; the game
# gets only what its own code calls directly (zlib, libjpeg).
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(SDL2 REQUIRED)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)
find_package(OpenAL REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)

add_library(verholt_platform_deps INTERFACE)
target_link_libraries(verholt_platform_deps INTERFACE Threads::Threads ${CMAKE_DL_LIBS} SDL2::SDL2 OpenGL::GL
                      OpenAL::OpenAL PkgConfig::MPG123 Freetype::Freetype Fontconfig::Fontconfig JPEG::JPEG PNG::PNG rt)

add_library(verholt_game_deps INTERFACE)
target_link_libraries(verholt_game_deps INTERFACE ZLIB::ZLIB JPEG::JPEG Threads::Threads)
