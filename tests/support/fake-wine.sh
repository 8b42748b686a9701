#!/bin/sh
# Stands in for Wine: records what it was given, waits a while and exits.
#   FAKE_WINE_LOG      file that receives the record (working folder, each argument, open descriptors);
#                      unset: nothing is recorded
#   FAKE_WINE_SECONDS  how long to run before exiting (default 0; fractions allowed)
#   FAKE_WINE_EXIT     exit status (default 0)
# The record is written beside the file and moved into place, so a reader never sees half of it.
if [ -n "${FAKE_WINE_LOG:-}" ]; then
    log="$FAKE_WINE_LOG"
    {
        printf 'cwd=%s\n' "$(pwd)"
        for arg in "$@"; do
            printf 'arg=%s\n' "$arg"
        done
        printf 'fds=%s\n' "$(ls /proc/self/fd | sort -n | tr '\n' ' ')"
    } >"$log.part" && mv "$log.part" "$log"
fi
sleep "${FAKE_WINE_SECONDS:-0}"
exit "${FAKE_WINE_EXIT:-0}"
