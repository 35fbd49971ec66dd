#pragma once

#include <CLI/CLI.hpp>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Words a command cannot take: exit status 2, with a pointer to its --help.
struct UsageError {
    QString text;
};

// A file that cannot be read or written, or a list the command cannot use:
// exit status 2.
struct CommandError {
    QString text;
};

// A line on stderr: "varnelctl: " and the text.
void PrintError(const QString& text);

// A sub-command as the parser knows it, and what runs it once its words are
// parsed. run answers the exit status and may throw UsageError or CommandError.
// failed, where set, may report those errors (and the parser's) in the
// command's own way and answer the exit status; otherwise, or when it answers
// nothing, the text goes to stderr with exit status 2.
struct Command {
    CLI::App* app;
    std::function<int()> run;
    std::function<std::optional<int>(const QString& why)> failed = {};
};

// A sub-command with the conventions every command keeps: -h/--help and
// --version, options in any order with the positional arguments, `--` ending
// the options; a word starting with "/" is a path, never a Windows-style option
// such as "/h"; the help in this system's words (HelpWords.h). The footer follows the generated option list in --help.
CLI::App* AddSubcommand(CLI::App& parent, const std::string& name, const std::string& description,
                        const std::string& footer = {});

// The device list a command works on, its first word; "-" for standard input.
void AddListArgument(CLI::App& command, std::string& list);

// A path word as the file system spells it. "-" stands for standard input or
// output where a command says so.
QString PathArgument(const std::string& word);

// Parses the command line, runs the command it names and answers the exit
// status: 0 for --help and --version, 2 for bad usage. An unknown option is
// named without its value, so "--password=SECRET" is never echoed.
int RunCommandLine(CLI::App& app, const std::vector<Command>& commands, int argc, char** argv);
