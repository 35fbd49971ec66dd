#pragma once

#include <QByteArray>
#include <QString>

#include "addressbook/AddressBookDiff.h"

// addressbook diff's outputs. The text has a line per change, nothing when the
// books are equal:
//   gateway 10.0.0.1 port 1720 -> 10.0.0.2 port 1720
//   added   0123  10.0.0.5 port 1720
//   removed 0456  10.0.0.6 port 1720
//   changed 0789  10.0.0.7 port 1720 -> 10.0.0.8 port 1720
//   reordered
// The JSON document holds the same under "gateway", "added", "removed",
// "changed" and "reordered", with the names of both books and "equal".
QByteArray DiffText(const BookDifference& difference);
QByteArray DiffJson(const BookDifference& difference, const QString& oldName,
                    const QString& newName);
