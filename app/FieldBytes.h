#pragma once

#include <QByteArray>
#include <QString>

// Texts are the user's bytes; fields show them in the local 8-bit encoding.
// A field gives back the bytes it was filled from while its text is unchanged,
// so bytes that encoding cannot show survive a round trip; an edited text is
// taken in the local encoding.
QString ShownText(const QByteArray& bytes);
QByteArray FieldBytes(const QString& text, const QByteArray& filledFrom);
