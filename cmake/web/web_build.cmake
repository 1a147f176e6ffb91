# The emscripten build (make web): the game for the browser and the headless runner for node.
# Included by the root CMakeLists.txt when the toolchain is emscripten's.

# The header-only libraries the game uses come from Debian (/usr/include), but that folder must
# never be on an emscripten include path: its C library headers would win over emscripten's. A
# folder of links to just those libraries stands in for it.
set(BRIMTOL_WEB_SYSTEM_HEADERS ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${BRIMTOL_WEB_SYSTEM_HEADERS})
foreach(library glm nlohmann stb)
  if(NOT EXISTS /usr/include/${library})
    message(FATAL_ERROR "/usr/include/${library} not found: run scripts/install-deps")
  endif()
  if(NOT EXISTS ${BRIMTOL_WEB_SYSTEM_HEADERS}/${library})
    file(CREATE_LINK /usr/include/${library} ${BRIMTOL_WEB_SYSTEM_HEADERS}/${library} SYMBOLIC)
  endif()
endforeach()
# find_package(glm) and find_package(nlohmann_json) find the link folder.
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

# No tests, benchmarks, service or soak harnesses: those are native programs.
set(BRIMTOL_TESTS OFF CACHE BOOL "" FORCE)
set(BRIMTOL_BENCH OFF CACHE BOOL "" FORCE)
set(BRIMTOL_SANITIZE OFF CACHE BOOL "" FORCE)

# Size is a feature on a phone: -Oz in place of the build type's optimisation level.
foreach(type RELEASE MINSIZEREL RELWITHDEBINFO)
  set(CMAKE_CXX_FLAGS_${type} "-Oz -DNDEBUG")
  set(CMAKE_EXE_LINKER_FLAGS_${type} "-Oz")
endforeach()
# Bad outside input (a board's reply, the page's settings) is refused with an exception that the
# game catches, so catching must work: emscripten's JavaScript-based exceptions (its wasm
# exception libraries are not built in Debian's package).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Its libc++ has only <experimental/coroutine>, which clang 14 marks as going away; the engine's
# coroutine shim picks it knowingly.
add_compile_options(-Wno-deprecated-experimental-coroutine)
