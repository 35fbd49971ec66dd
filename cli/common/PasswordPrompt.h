#pragma once

#include <QByteArray>
#include <optional>

// Asks for a password on the terminal that standard input is, without echo
// (the bytes the terminal sends; UTF-8 from a Windows console);
// nullopt when standard input is no terminal or the answer was interrupted.
std::optional<QByteArray> AskPassword(const QByteArray& prompt);
