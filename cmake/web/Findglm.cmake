# GLM for the emscripten build: the Debian headers, seen through the build's own link folder
# (never /usr/include itself, whose C library headers would shadow emscripten's).
if(NOT TARGET glm::glm)
  add_library(glm::glm INTERFACE IMPORTED)
  target_include_directories(glm::glm INTERFACE ${BRIMTOL_WEB_SYSTEM_HEADERS})
endif()
set(glm_FOUND TRUE)
