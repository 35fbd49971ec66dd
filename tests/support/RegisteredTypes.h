#pragma once

// Whether this user's desktop holds a file type registration of the program,
// and removing it, in the store of the system the tests run on.
bool Registered();
void ForgetRegistration();
