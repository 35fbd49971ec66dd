#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

// The help texts are written once; the words that differ between the systems
// stand in them as {NAME} (the password variable, the shell, example paths,
// what Ctrl-C and its kin end with), and each system's HelpWords unit says
// them in its own way.

// The text with this system's words in place of the names.
std::string SystemWords(std::string text);

// CLI11's help, with this system's words.
std::shared_ptr<CLI::FormatterBase> SystemWordsFormatter();
