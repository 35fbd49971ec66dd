/*
 * Builds the failure's report with DescribeFailure, passes its detail through ShownText, then
 * replaces each control character left in the text with '?'.
 */
#include "transfer/ShownFailure.h"

#include "app/FieldBytes.h"

QString ShownFailure(const TransferFailure& failure) {
    QString text = QString::fromUtf8(DescribeFailure(
        failure, [](const QByteArray& detail) { return ShownText(detail).toUtf8(); }));
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control) {
            c = '?';
        }
    }
    return text;
}
