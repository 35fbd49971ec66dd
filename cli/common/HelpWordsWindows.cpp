/*
 * Supplies the Windows spelling of each help placeholder: cmd.exe variables as %NAME%, a caret to
 * continue a line, Windows paths, and the exit statuses after Ctrl-C or a closed console window.
 */
#include "common/HelpWordsSystem.h"

const std::vector<HelpWord>& SystemHelpWords() {
    // The same keys as the POSIX table. There are no signals here, so the stop texts name exit
    // statuses instead: 130 and 143 are the numbers a POSIX shell shows for SIGINT and SIGTERM.
    static const std::vector<HelpWord> words{
        {"VARNEL_PASSWORD", "%VARNEL_PASSWORD%"},
        {"VARNEL_HELD_LIST", "%VARNEL_HELD_LIST%"},
        {"SHELL", "cmd.exe"},
        {"WAVE_NUMBER", "in %VARNEL_WAVE%"},
        {"GATE_EXAMPLE",
         "varnelctl upgrade north.vgl --firmware fw --waves 1,100% --wave-gate ^\n"
         "  \"timeout /t 300 /nobreak >nul && varnelctl check north.vgl --only 1 -q\""},
        {"CRON", "the Task Scheduler"},
        {"HISTORY_FOLDER", "D:\\Varnel\\north"},
        {"PROMETHEUS_FILE",
         "\"C:\\Program Files\\windows_exporter\\textfile_inputs\\varnel-north.prom\""},
        {"TERMINAL_BAR", "In a console window"},
        {"STOP_STATUS",
         "After Ctrl-C or Ctrl-Break the clean stop ends with exit status 130 (%ERRORLEVEL% in\n"
         "cmd.exe, $LASTEXITCODE in PowerShell), after the console window is closed with 143."},
        {"RUN_STOP_STATUS",
         "After Ctrl-C or Ctrl-Break, or\n"
         "when the console window is closed, the devices under way are stopped cleanly and\n"
         "reported, and varnelctl then ends with exit status 130 (Ctrl-C, Ctrl-Break) or 143\n"
         "(the window closed)."},
    };
    return words;
}
