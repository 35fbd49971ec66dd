/*
 * Runs DisableCoreDumps in a forked child, so the test process keeps its own limits, and expects
 * both core-size limits at zero and the process marked not dumpable; the exit code carries the
 * verdict.
 */
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/CoreDumps.h"

TEST(CoreDumps, NoDumpAndNoReadingOfTheMemory) {
    const pid_t child = fork();
    if (child == 0) {
        DisableCoreDumps();
        rlimit limit{};
        getrlimit(RLIMIT_CORE, &limit);
        _exit(limit.rlim_cur == 0 && limit.rlim_max == 0 && prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
