# nlohmann-json for the emscripten build, through the build's own link folder (see Findglm.cmake).
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${BRIMTOL_WEB_SYSTEM_HEADERS})
endif()
set(nlohmann_json_FOUND TRUE)
