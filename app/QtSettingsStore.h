#pragma once

// Where Qt keeps its own settings for the user ("QtProject"), as each system
// has it: the registry's HKEY_CURRENT_USER\Software\QtProject, or the file
// QtProject.conf in the user's configuration folder.

bool QtSettingsStoreExists();
// Removes the store; on Windows only while no other organisation's keys
// remain under it.
void RemoveQtSettingsStore();
