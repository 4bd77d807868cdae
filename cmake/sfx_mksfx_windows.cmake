# mksfx.exe in the Windows cross build.
# mksfx compresses on threads (std::thread), which mingw-w64's C++ library has in the posix
# thread model only; the stub is built in the win32 model, which needs no winpthread. A
# build of the posix model makes mksfx.exe itself (winpthread linked in statically) and
# leaves it beside sfxstub.exe.
if(SFX_MINGW_THREADS STREQUAL "posix")
  add_subdirectory(tools/mksfx)
else()
  include(ExternalProject)
  ExternalProject_Add(mksfx_posix_threads
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/mksfx-posix-threads
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
               -DSFX_MINGW_THREADS=posix -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target mksfx
    INSTALL_COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/mksfx.exe ${CMAKE_BINARY_DIR}/mksfx.exe
    BUILD_ALWAYS TRUE
    BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/mksfx.exe)
endif()
