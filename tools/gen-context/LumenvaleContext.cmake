# lumenvale_generate_context: builds a static library that implements desktop_lib's
# app_context.hpp (embedded_assets, build_app_context, build_permission_tables) from a
# configuration, capabilities and a page folder, generated at build time by gen-context.
#
#   lumenvale_generate_context(
#     TARGET <library>            name of the static library to create
#     CONFIG <app.json>           application configuration
#     CAPABILITIES <dir>          folder of capability files (*.json)
#     DIST <dir>                  the page's files; every file becomes an asset
#     [DIST_DEPENDS <target|file>...]  what produces DIST; without it, DIST's files are
#                                 globbed at configure time (fine for a fixed folder)
#     [MANIFESTS <dir>...]        permission manifest folders; default: the shell's and the
#                                 four plug-ins' permissions/ folders
#     [PACKAGE <file>]            host package metadata; default: config/host-package.json
#     [ICON <file>]               16 x 16 straight RGBA, 1,024 bytes; default: icons/16x16.rgba
#   )
#
# Example, a variant with an http update endpoint and a probe page as its assets:
#   lumenvale_generate_context(TARGET probe_context CONFIG ${dir}/app.json
#     CAPABILITIES ${PROJECT_SOURCE_DIR}/config/capabilities DIST ${dir}/probe)
#
# The sources land in ${CMAKE_CURRENT_BINARY_DIR}/<library>-generated and are rewritten only
# when their content changes, so an unchanged input recompiles nothing.
set(LUMENVALE_CONTEXT_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. CACHE INTERNAL "")

function(lumenvale_generate_context)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "TARGET;CONFIG;CAPABILITIES;DIST;PACKAGE;ICON" "MANIFESTS;DIST_DEPENDS")
  foreach(required IN ITEMS TARGET CONFIG CAPABILITIES DIST)
    if(NOT ARG_${required})
      message(FATAL_ERROR "lumenvale_generate_context: ${required} is required")
    endif()
  endforeach()
  cmake_path(ABSOLUTE_PATH LUMENVALE_CONTEXT_ROOT NORMALIZE OUTPUT_VARIABLE root)
  if(NOT ARG_MANIFESTS)
    file(GLOB plugin_dirs LIST_DIRECTORIES true ${root}/platform/plugins/*/permissions)
    set(ARG_MANIFESTS ${root}/platform/shell/permissions ${plugin_dirs})
  endif()
  if(NOT ARG_PACKAGE)
    set(ARG_PACKAGE ${root}/config/host-package.json)
  endif()
  if(NOT ARG_ICON)
    set(ARG_ICON ${root}/icons/16x16.rgba)
  endif()

  set(out ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}-generated)
  set(inputs ${ARG_CONFIG} ${ARG_PACKAGE} ${ARG_ICON})
  set(manifest_args)
  foreach(dir IN LISTS ARG_MANIFESTS)
    file(GLOB files CONFIGURE_DEPENDS ${dir}/*.json)
    list(APPEND inputs ${files})
    list(APPEND manifest_args --manifests ${dir})
  endforeach()
  file(GLOB capability_files CONFIGURE_DEPENDS ${ARG_CAPABILITIES}/*.json)
  list(APPEND inputs ${capability_files})
  if(ARG_DIST_DEPENDS)
    list(APPEND inputs ${ARG_DIST_DEPENDS})
  else()
    file(GLOB_RECURSE dist_files CONFIGURE_DEPENDS ${ARG_DIST}/*)
    list(APPEND inputs ${dist_files})
  endif()

  # The stamp is touched on every run so the step is not repeated; the sources themselves keep
  # their time stamps when unchanged, and Ninja's restat then skips the compile.
  add_custom_command(
    OUTPUT ${out}/stamp
    BYPRODUCTS ${out}/app_context.cpp ${out}/assets.cpp
    COMMAND lumenvale_gen_context --config ${ARG_CONFIG} --capabilities ${ARG_CAPABILITIES} ${manifest_args}
            --package ${ARG_PACKAGE} --icon ${ARG_ICON} --dist ${ARG_DIST} --out ${out}
    COMMAND ${CMAKE_COMMAND} -E touch ${out}/stamp
    DEPENDS lumenvale_gen_context ${inputs}
    COMMENT "Generating the application context ${ARG_TARGET}"
    VERBATIM)
  add_custom_target(${ARG_TARGET}_sources DEPENDS ${out}/stamp)

  add_library(${ARG_TARGET} STATIC ${out}/app_context.cpp ${out}/assets.cpp)
  add_dependencies(${ARG_TARGET} ${ARG_TARGET}_sources)
  target_include_directories(${ARG_TARGET} PUBLIC ${root}/src/lib/include)
  target_link_libraries(${ARG_TARGET} PUBLIC casement_core)
endfunction()
