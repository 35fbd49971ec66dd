#pragma once

#include <QByteArray>

#include "app/FileIdentity.h"

struct stat;
// FileIdentity of a file's status.
QByteArray StatIdentity(const struct stat& file);
