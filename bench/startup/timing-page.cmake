# Copies the release page to OUT and adds the timing script after the page's own script. Run with
# cmake -P; the copy is made afresh so that an old bundle never lingers beside the new one.
file(REMOVE_RECURSE "${OUT}")
file(COPY "${DIST}/" DESTINATION "${OUT}")
file(COPY_FILE "${REPORT}" "${OUT}/bench-report.js")
file(READ "${OUT}/index.html" page)
if(NOT page MATCHES "</head>")
  message(FATAL_ERROR "${DIST}/index.html has no </head>")
endif()
string(REPLACE "</head>" "  <script type=\"module\" src=\"/bench-report.js\"></script>\n  </head>" page "${page}")
file(WRITE "${OUT}/index.html" "${page}")
file(TOUCH "${STAMP}")
