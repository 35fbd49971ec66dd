#pragma once

#include <QByteArray>
#include <utility>
#include <vector>

#include "output/Outcome.h"

// Labels that every series carries, such as site="north", so that the files
// of several sites can share one textfile collector.
using MetricLabels = std::vector<std::pair<QByteArray, QByteArray>>;

// check's result as Prometheus metrics in the text exposition format, for the
// node exporter's textfile collector: varnel_device_up per device (labelled
// with its address and row), varnel_device_rtt_seconds per reachable device,
// varnel_devices, varnel_devices_reachable, varnel_check_duration_seconds and
// varnel_check_timestamp_seconds; each series with the labels as well.
QByteArray PrometheusMetrics(const std::vector<DeviceOutcome>& results, double durationSeconds,
                             double timestampSeconds, const MetricLabels& labels = {});

// Whether a name may label the series: a Prometheus label name, not reserved
// (__...) and not one the series carry already (address, row).
bool IsMetricLabelName(const QByteArray& name);
