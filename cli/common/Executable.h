#pragma once

#include <QByteArray>

// The path of the running program's file, for advice that names it.
QByteArray ExecutablePath();
