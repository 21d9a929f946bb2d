# The page build and the asset embedder: the page (ui/) is built with Vite and every file
# of its output goes into a generated source of pairloom_config. The page's packages come
# from scripts/install-deps (npm ci), and so does the Node that runs them (NodeTools.cmake).
set(PAIRLOOM_UI_DIR ${PROJECT_SOURCE_DIR}/ui)
set(PAIRLOOM_ASSETS_SOURCE ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)

if(NOT EXISTS ${PAIRLOOM_UI_DIR}/package.json)
  message(FATAL_ERROR "The page project ui/ is missing")
endif()
set(PAIRLOOM_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)
file(GLOB_RECURSE ui_inputs CONFIGURE_DEPENDS ${PAIRLOOM_UI_DIR}/src/* ${PAIRLOOM_UI_DIR}/public/*)
file(GLOB ui_project_files CONFIGURE_DEPENDS
  ${PAIRLOOM_UI_DIR}/*.html ${PAIRLOOM_UI_DIR}/*.json ${PAIRLOOM_UI_DIR}/*.ts)
set(ui_build_stamp ${CMAKE_BINARY_DIR}/ui-dist.stamp)
# Built into the build folder, so that two build trees never share one output folder.
add_custom_command(OUTPUT ${ui_build_stamp}
  COMMAND ${PAIRLOOM_NODE_ENV} npm run build --silent -- --outDir ${PAIRLOOM_UI_DIST} --emptyOutDir
  COMMAND ${CMAKE_COMMAND} -E touch ${ui_build_stamp}
  WORKING_DIRECTORY ${PAIRLOOM_UI_DIR}
  DEPENDS ${ui_inputs} ${ui_project_files}
  COMMENT "Building the page (npm run build)"
  VERBATIM)

# The tests compare the embedded files with the folder they came from.
set_property(GLOBAL PROPERTY PAIRLOOM_UI_DIST ${PAIRLOOM_UI_DIST})

add_custom_command(OUTPUT ${PAIRLOOM_ASSETS_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND pairloom-embed-assets --dist ${PAIRLOOM_UI_DIST} --icon /icon.png
    --output ${PAIRLOOM_ASSETS_SOURCE}
  DEPENDS pairloom-embed-assets ${ui_build_stamp}
  COMMENT "Embedding the page's files"
  VERBATIM)
# The embedded files are long string literals on purpose.
set_source_files_properties(${PAIRLOOM_ASSETS_SOURCE} PROPERTIES
  GENERATED TRUE COMPILE_OPTIONS -Wno-overlength-strings)
