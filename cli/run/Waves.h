#pragma once

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <vector>

// A rollout in waves, as --waves takes it: "1,10%,100%" is one device, then
// up to a tenth of the devices, then the rest. Each step says how far into the
// run's devices its wave reaches, as a count or as a percentage of them.
struct WaveStep {
    double reach = 0;
    bool percent = false;
};

// Throws UsageError for anything but counts from 1 and percentages above 0 up
// to 100, each of them reaching further than every step before it in a run of
// some size (so "1,1", "100%,1" and "10%,1" are refused).
std::vector<WaveStep> ParseWaves(const QByteArray& text);

// Where each wave ends (an index past its last device) over `devices`
// devices. A percentage is rounded up, so that a small run still gets its
// canary; waves left empty are dropped, and the devices beyond the last step
// form a last wave.
std::vector<size_t> WaveEnds(const std::vector<WaveStep>& steps, size_t devices);
