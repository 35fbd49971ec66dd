/*
 * Puts this system's words in place of the {NAME} placeholders of the help, both as a function and
 * as a CLI11 formatter wrapped around the standard help.
 */
#include "common/HelpWords.h"

#include "common/HelpWordsSystem.h"

std::string SystemWords(std::string text) {
    for (const HelpWord& word : SystemHelpWords()) {
        const std::string name = std::string("{") + word.name + "}";
        for (size_t at = text.find(name); at != std::string::npos;
             at = text.find(name, at + std::char_traits<char>::length(word.text))) {
            text.replace(at, name.size(), word.text);
        }
    }
    return text;
}

namespace {

class WordsFormatter : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override {
        // Every help page CLI11 builds passes through here, so the placeholders never reach the
        // user.
        return SystemWords(CLI::Formatter::make_help(app, std::move(name), mode));
    }
};

}  // namespace

std::shared_ptr<CLI::FormatterBase> SystemWordsFormatter() {
    return std::make_shared<WordsFormatter>();
}
