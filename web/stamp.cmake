# cmake -DPAGE_DIR=... -DVERSION=... -DTEMPLATE=sw.js.in -DFILES=a;b;c -P stamp.cmake
# Writes PAGE_DIR/veerbird-files.js (the files' sizes, for the page's progress bar) and
# PAGE_DIR/sw.js (the files and the build's version, for the service worker); the version is
# VERSION and a digest of the files' contents.
set(digests "")
set(sizes "")
set(names "")
foreach(file ${FILES})
  file(RELATIVE_PATH name "${PAGE_DIR}" "${file}")
  file(SIZE "${file}" size)
  file(SHA256 "${file}" digest)
  string(APPEND digests "${name} ${digest}\n")
  if(NOT sizes STREQUAL "")
    string(APPEND sizes ",\n")
    string(APPEND names ", ")
  endif()
  string(APPEND sizes "    \"${name}\": ${size}")
  string(APPEND names "'${name}'")
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING "${digest}" 0 12 digest)
set(VEERBIRD_WEB_VERSION "${VERSION}-${digest}")
set(VEERBIRD_WEB_FILES "[${names}, 'veerbird-files.js']")
file(WRITE "${PAGE_DIR}/veerbird-files.js"
  "// Written by the build: this build's version and the page's files with their sizes.\n"
  "self.veerbirdBuild = {\n  version: '${VEERBIRD_WEB_VERSION}',\n  files: {\n${sizes}\n  },\n};\n")
configure_file("${TEMPLATE}" "${PAGE_DIR}/sw.js" @ONLY)
