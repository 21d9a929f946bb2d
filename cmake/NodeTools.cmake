# The page's tools (Vite, Vitest, Playwright) run on Node. Where the machine's Node is too old
# for them, scripts/install-deps brings one into .toolchain/node. Every step that runs node or
# npm starts through PAIRLOOM_NODE_ENV, which puts that folder first on PATH: with no such
# folder the machine's own node and npm are found as before.
set(PAIRLOOM_NODE_ENV ${CMAKE_COMMAND} -E env
  --modify PATH=path_list_prepend:${PROJECT_SOURCE_DIR}/.toolchain/node/node_modules/.bin)
