#include "run/Waves.h"

#include <cmath>

#include "common/CommandLine.h"

namespace {

[[noreturn]] void Refuse(const QByteArray& step) {
    throw UsageError{"--waves takes counts and percentages such as 1,10%,100%, not " +
                     (step.isEmpty() ? QStringLiteral("an empty step")
                                     : QString::fromLocal8Bit(step))};
}

WaveStep ParseStep(const QByteArray& text) {
    const QByteArray step = text.trimmed();
    bool ok = false;
    WaveStep parsed;
    parsed.percent = step.endsWith('%');
    if (parsed.percent) {
        parsed.reach = step.chopped(1).toDouble(&ok);
        ok = ok && std::isfinite(parsed.reach) && parsed.reach > 0 && parsed.reach <= 100;
    } else {
        parsed.reach = step.toInt(&ok);
        ok = ok && parsed.reach >= 1;
    }
    if (!ok) {
        Refuse(step);
    }
    return parsed;
}

// Whether step reaches further than before in a run of some size: a count
// beyond a smaller count, a percentage beyond a smaller one, a percentage
// beyond any count (in a large run), a count of 2 or more beyond a percentage
// below 100% (in a small run). Nothing reaches beyond 100%, and a percentage
// always reaches at least one device.
bool Grows(const WaveStep& before, const WaveStep& step) {
    if (before.percent == step.percent) {
        return step.reach > before.reach;
    }
    return step.percent || (before.reach < 100 && step.reach > 1);
}

}  // namespace

std::vector<WaveStep> ParseWaves(const QByteArray& text) {
    std::vector<WaveStep> steps;
    for (const QByteArray& part : text.split(',')) {
        const WaveStep step = ParseStep(part);
        for (const WaveStep& before : steps) {
            if (!Grows(before, step)) {
                throw UsageError{"--waves: each step must reach further than the steps before it, "
                                 "in " +
                                 QString::fromLocal8Bit(text)};
            }
        }
        steps.push_back(step);
    }
    return steps;
}

std::vector<size_t> WaveEnds(const std::vector<WaveStep>& steps, size_t devices) {
    std::vector<size_t> ends;
    size_t reached = 0;
    for (const WaveStep& step : steps) {
        const double reach =
            step.percent ? std::ceil(step.reach * devices / 100 - 1e-9) : step.reach;
        const size_t end = std::min(devices, static_cast<size_t>(reach));
        if (end > reached) {
            ends.push_back(end);
            reached = end;
        }
    }
    if (reached < devices) {
        ends.push_back(devices);
    }
    return ends;
}
