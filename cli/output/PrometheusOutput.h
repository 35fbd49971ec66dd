#pragma once

#include <QByteArray>
#include <vector>

#include "output/Outcome.h"

// check's result as Prometheus metrics in the text exposition format, for the
// node exporter's textfile collector: varnel_device_up per device (labelled
// with its address and row), varnel_devices, varnel_devices_reachable,
// varnel_check_duration_seconds and varnel_check_timestamp_seconds.
QByteArray PrometheusMetrics(const std::vector<DeviceOutcome>& results, double durationSeconds,
                             double timestampSeconds);
