# Runs as a build step: installs the page's npm packages when the lock file changed since the
# last install (the same stamp scripts/setup-deps keeps), then builds the page into dist/.

set(lock ${VIMLO_UI_DIR}/package-lock.json)
set(stamp ${VIMLO_UI_DIR}/node_modules/.vimlo-lock-stamp)
file(SHA256 ${lock} lock_sum)
set(installed_sum "")
if(EXISTS ${stamp})
    file(READ ${stamp} installed_sum)
    string(STRIP "${installed_sum}" installed_sum)
endif()
if(NOT installed_sum STREQUAL lock_sum)
    execute_process(COMMAND ${VIMLO_NPM} ci --no-audit --no-fund
        WORKING_DIRECTORY ${VIMLO_UI_DIR} COMMAND_ERROR_IS_FATAL ANY)
    file(WRITE ${stamp} "${lock_sum}\n")
endif()

execute_process(COMMAND ${VIMLO_NPM} run build --silent
    WORKING_DIRECTORY ${VIMLO_UI_DIR} COMMAND_ERROR_IS_FATAL ANY)
