#pragma once

#include <QString>

class QMimeData;

// The local file or folder that a drag carries, when it carries exactly one;
// empty otherwise (several, or something that is not a local file).
QString DroppedPath(const QMimeData* data);
