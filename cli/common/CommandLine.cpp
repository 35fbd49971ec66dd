#include "common/CommandLine.h"

#include "common/HelpWords.h"
#include "common/TerminalText.h"

#include <QFile>
#include <cstdio>
#include <iostream>

void PrintError(const QString& text) {
    // Messages quote files and devices: nothing of theirs may drive the terminal.
    std::fprintf(stderr, "varnelctl: %s\n", EscapeControls(text.toUtf8(), true).constData());
}

namespace {

int Fail(const QString& text) {
    PrintError(text);
    return 2;
}

// The deepest sub-command the words chose, for the pointer to its help.
const CLI::App* Chosen(const CLI::App& app) {
    const CLI::App* chosen = &app;
    while (!chosen->get_subcommands().empty()) {
        chosen = chosen->get_subcommands().front();
    }
    return chosen;
}

QString HelpPointer(const CLI::App& app) {
    QStringList words;
    for (const CLI::App* command = Chosen(app); command; command = command->get_parent()) {
        words.prepend(QString::fromStdString(command->get_name()));
    }
    return "'" + words.join(' ') + " --help' tells more";
}

// Options are named up to any "=": what follows may be a secret. After an
// unknown option nothing more is named, since its value may follow it.
void RefuseExtras(const CLI::App& app) {
    for (const std::string& word : app.remaining(true)) {
        if (word == "--") {
            continue;
        }
        const QString text = QFile::decodeName(QByteArray::fromStdString(word));
        if (!text.startsWith('-') || text == "-") {
            throw UsageError{"unexpected argument " + text};
        }
        const QString name = text.startsWith("--") ? text.section('=', 0, 0) : text.left(2);
        throw UsageError{"unknown option " + name};
    }
}

// Lets the chosen command report a failure its own way where it has one.
int Failed(const std::vector<Command>& commands, const QString& text) {
    for (const Command& command : commands) {
        if (command.app->parsed() && command.failed) {
            if (const auto status = command.failed(text)) {
                return *status;
            }
        }
    }
    return Fail(text);
}

}  // namespace

CLI::App* AddSubcommand(CLI::App& parent, const std::string& name, const std::string& description,
                        const std::string& footer) {
    CLI::App* command = parent.add_subcommand(name, description);
    command->allow_windows_style_options(false);  // "/x" is a path, on Windows too
    command->formatter(SystemWordsFormatter());
    command->set_version_flag("--version", VARNEL_VERSION);
    command->allow_extras();
    command->footer(footer.empty() ? footer : footer + "\n");  // not the parent's
    return command;
}

void AddListArgument(CLI::App& command, std::string& list) {
    command.add_option("LIST", list, "the device list (.vgl); - for standard input")
        ->type_name("LIST.vgl")
        ->required();
}

QString PathArgument(const std::string& word) {
    return QFile::decodeName(QByteArray::fromStdString(word));
}

int RunCommandLine(CLI::App& app, const std::vector<Command>& commands, int argc, char** argv) {
    try {
        app.allow_windows_style_options(false);
        app.formatter(SystemWordsFormatter());
        app.parse(argc, argv);
        RefuseExtras(app);
        for (const Command& command : commands) {
            if (command.app->parsed()) {
                return command.run();
            }
        }
        return 2;
    } catch (const CLI::Success& e) {
        return app.exit(e);  // --help and --version, on stdout
    } catch (const CLI::ParseError& e) {
        try {
            RefuseExtras(app);  // a word it did not know says more than what was then missing
        } catch (const UsageError& extra) {
            return Failed(commands, extra.text + "\n" + HelpPointer(app));
        }
        return Failed(commands, QString::fromStdString(e.what()) + "\n" + HelpPointer(app));
    } catch (const UsageError& e) {
        return Failed(commands, e.text + "\n" + HelpPointer(app));
    } catch (const CommandError& e) {
        return Failed(commands, e.text);
    }
}
