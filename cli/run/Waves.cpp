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

}  // namespace

std::vector<WaveStep> ParseWaves(const QByteArray& text) {
    std::vector<WaveStep> steps;
    for (const QByteArray& part : text.split(',')) {
        const WaveStep step = ParseStep(part);
        for (const WaveStep& before : steps) {
            if (before.percent == step.percent && before.reach > step.reach) {
                throw UsageError{"--waves must not shrink: " + QString::fromLocal8Bit(text)};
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
