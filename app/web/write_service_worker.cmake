# Writes sw.js into the site: the files it keeps, and a version that is a hash of them all, so
# any change to the build installs a new worker. Run by the build after the site is complete:
#   cmake -DSITE=dir -DTEMPLATE=sw.js.in -DFILES=a,b,c -P write_service_worker.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(hashes "")
set(list "'./'")
foreach(file ${FILES})
  file(SHA256 ${SITE}/${file} hash)
  string(APPEND hashes "${file}:${hash}\n")
  string(APPEND list ", '${file}'")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 BRIMTOL_WEB_VERSION)
set(BRIMTOL_WEB_FILES ${list})
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
