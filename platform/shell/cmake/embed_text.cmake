# Turns one text file into a C++ source holding it as a std::string_view constant. Run with
# cmake -P; writes the output only when its content changes, so an unchanged input rebuilds nothing.
file(READ "${INPUT}" content)
if(content MATCHES "\\)casement_embed\"")
  message(FATAL_ERROR "${INPUT} holds the raw-string delimiter")
endif()
get_filename_component(source_name "${INPUT}" NAME)
set(text "// Generated at build time from ${source_name}.\n#include <string_view>\n\nnamespace ${NAMESPACE} {\nextern const std::string_view ${NAME};\nconst std::string_view ${NAME} = R\"casement_embed(${content})casement_embed\";\n}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
