/*
 * Supplies the POSIX spelling of each help placeholder: shell variables as $NAME, a backslash to
 * continue a line, and stop statuses as a POSIX shell reports them. The table is built once, on
 * the first call, and returned by reference. A placeholder missing from the table stays in the
 * help as written.
 */
#include "common/HelpWordsSystem.h"

const std::vector<HelpWord>& SystemHelpWords() {
    // The keys must match those in the help texts and in the Windows table. A shell shows a signal
    // death as 128 + the signal number: SIGINT 2 gives 130, SIGTERM 15 gives 143, SIGHUP 1 gives
    // 129 and SIGPIPE 13 gives 141.
    static const std::vector<HelpWord> words{
        {"VARNEL_PASSWORD", "$VARNEL_PASSWORD"},
        {"VARNEL_HELD_LIST", "$VARNEL_HELD_LIST"},
        {"SHELL", "/bin/sh"},
        {"WAVE_NUMBER", "as $1 and in $VARNEL_WAVE"},
        {"GATE_EXAMPLE",
         "varnelctl upgrade north.vgl --firmware fw --waves 1,100% --wave-gate \\\n"
         "  'sleep 300; varnelctl check north.vgl --only 1 -q'"},
        {"CRON", "cron"},
        {"HISTORY_FOLDER", "/srv/varnel/north"},
        {"PROMETHEUS_FILE", "/var/lib/prometheus/node-exporter/varnel-north.prom"},
        {"TERMINAL_BAR", "On a terminal (TERM not dumb)"},
        {"STOP_STATUS",
         "After Ctrl-C, SIGTERM, a hang-up or a closed output pipe, the clean stop is followed by\n"
         "the same signal (130, 143, 129 or 141 in a shell). An output pipe counts as closed once a\n"
         "write finds its reader gone: what the pipe took whole before (a short table into\n"
         "| head -1) ends with the run's own status, as with any program."},
        {"RUN_STOP_STATUS",
         "After Ctrl-C, SIGTERM, a hang-up (SIGHUP) or a\n"
         "closed output pipe (SIGPIPE) the devices under way are stopped cleanly and reported,\n"
         "and varnelctl then ends by the same signal (status 130, 143, 129 or 141 in a\n"
         "shell). A pipe counts as closed once a write finds its reader gone: output\n"
         "that the pipe took whole before the reader left ends with the run's status."},
    };
    return words;
}
