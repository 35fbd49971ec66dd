#pragma once

#include <vector>

// A word of the help that each system says in its own way.
struct HelpWord {
    const char* name;
    const char* text;
};

// This system's words, from its HelpWords unit.
const std::vector<HelpWord>& SystemHelpWords();
