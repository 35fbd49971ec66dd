/*
 * Turns a drag's data into one absolute local path, refusing null data, several URLs or remote
 * ones.
 */
#include "app/DroppedPath.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

QString DroppedPath(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    const QUrl url = data->urls().front();
    if (!url.isLocalFile()) {
        return {};
    }
    return QFileInfo(url.toLocalFile()).absoluteFilePath();
}
