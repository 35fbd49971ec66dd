#pragma once

#include <QByteArray>
#include <QString>

// Texts are the user's bytes, kept as they are in memory and in files; the
// windows show and edit them as text. Where the desktop session works in UTF-8,
// bytes that are not valid UTF-8 come from a Windows PC and show as
// Windows-1252; elsewhere they show in the local 8-bit encoding.
QString ShownText(const QByteArray& bytes);

// The bytes of a text the user typed or changed: Windows-1252 where every
// character fits in it, else UTF-8 (the local 8-bit encoding outside a UTF-8
// session).
QByteArray TypedBytes(const QString& text);

// A field gives back the bytes it was filled from while its text is unchanged,
// so bytes survive a round trip whatever they hold; a changed text is taken as
// TypedBytes.
QByteArray FieldBytes(const QString& text, const QByteArray& filledFrom);
