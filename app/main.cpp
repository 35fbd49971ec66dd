/*
 * Disables core dumps before anything else, then runs the application and returns its result as
 * the exit status.
 */
#include "app/CToolApp.h"
#include "app/CoreDumps.h"

int main(int argc, char** argv) {
    DisableCoreDumps();
    CToolApp app(argc, argv);
    return app.InitInstance();
}
