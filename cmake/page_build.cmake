# Runs as a build step: puts the page's Node.js on PATH (scripts/page-node, which fetches the
# pinned one when the system's does not fit), installs the page's npm packages when the install
# stamp changed since the last install (scripts/page-install-stamp, the one scripts/setup-deps
# keeps), then builds the page into dist/.

execute_process(COMMAND ${VIMLO_SCRIPTS_DIR}/page-node
    OUTPUT_VARIABLE node_bin OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(ENV{PATH} "${node_bin}:$ENV{PATH}")

set(stamp ${VIMLO_UI_DIR}/node_modules/.vimlo-install-stamp)
execute_process(COMMAND ${VIMLO_SCRIPTS_DIR}/page-install-stamp
    OUTPUT_VARIABLE wanted OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(installed "")
if(EXISTS ${stamp})
    file(READ ${stamp} installed)
    string(STRIP "${installed}" installed)
endif()
if(NOT installed STREQUAL wanted)
    execute_process(COMMAND npm ci --no-audit --no-fund --no-update-notifier
        WORKING_DIRECTORY ${VIMLO_UI_DIR} COMMAND_ERROR_IS_FATAL ANY)
    file(WRITE ${stamp} "${wanted}\n")
endif()

execute_process(COMMAND npm run build --silent
    WORKING_DIRECTORY ${VIMLO_UI_DIR} COMMAND_ERROR_IS_FATAL ANY)
