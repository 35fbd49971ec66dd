#pragma once

#include <QByteArray>

#include "app/FileIdentity.h"

// FileIdentity of a file open as a handle; empty when the system does not tell.
QByteArray HandleIdentity(void* handle);
