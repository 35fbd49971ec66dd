#pragma once

#include <QByteArray>
#include <QString>

// Texts are the user's bytes, kept as they are in memory and in files; the
// windows show and edit them as text. One rule on every system: bytes that are
// valid UTF-8 read as UTF-8, any others as Windows-1252.
QString ShownText(const QByteArray& bytes);

// The bytes of a text that enters a list or an address book, typed in a window
// or given to varnelctl: Windows-1252 where every character fits in it, else
// UTF-8. So the same text gives the same bytes on every PC.
QByteArray TypedBytes(const QString& text);

// Bytes from outside (a command-line word, the environment, a password file, a
// CSV import) as they enter a list: read as ShownText reads them and stored as
// TypedBytes. Only valid UTF-8 whose characters all fit in Windows-1252
// changes; ASCII and bytes that are no UTF-8 pass unchanged.
QByteArray EnteredBytes(const QByteArray& bytes);

// A field gives back the bytes it was filled from while its text is unchanged,
// so bytes survive a round trip whatever they hold; a changed text is taken as
// TypedBytes.
QByteArray FieldBytes(const QString& text, const QByteArray& filledFrom);
