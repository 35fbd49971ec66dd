#pragma once

// libcurl's start for the whole process, made by the first transfer rather
// than when the program starts. On Linux libcurl itself is loaded then too
// (CurlLibraryPosix.cpp), so that a program that transfers nothing, such as
// the launcher showing its window, never maps it and the dozens of libraries
// it needs. False when libcurl cannot be loaded or started. Thread-safe.
bool StartCurl();
