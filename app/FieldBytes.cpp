#include "app/FieldBytes.h"

QString ShownText(const QByteArray& bytes) { return QString::fromLocal8Bit(bytes); }

QByteArray FieldBytes(const QString& text, const QByteArray& filledFrom) {
    return text == ShownText(filledFrom) ? filledFrom : text.toLocal8Bit();
}
