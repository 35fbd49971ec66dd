/*
 * Parses the plugin guidelines' threshold text into a NagiosRange: an optional leading "@", then
 * an optional start and a colon, then an end, each a finite number, with "~" allowed as the start.
 */
#include "output/NagiosRange.h"

#include <cmath>

namespace {

std::optional<double> Number(const QByteArray& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Non-finite results give nothing, just as unparsable text does, so every bound except the "~"
    // start is finite.
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

}  // namespace

std::optional<NagiosRange> ParseNagiosRange(const QByteArray& text) {
    NagiosRange range;
    range.text = text;
    QByteArray rest = text;
    if (rest.startsWith('@')) {
        range.inside = true;
        rest = rest.mid(1);
    }
    const qsizetype colon = rest.indexOf(':');
    const QByteArray start = colon < 0 ? QByteArray() : rest.left(colon);
    const QByteArray end = colon < 0 ? rest : rest.mid(colon + 1);
    if (start == "~") {
        range.low = -std::numeric_limits<double>::infinity();
    } else if (!start.isEmpty()) {
        const auto low = Number(start);
        if (!low) {
            return std::nullopt;
        }
        range.low = *low;
    }
    if (!end.isEmpty()) {
        const auto high = Number(end);
        if (!high) {
            return std::nullopt;
        }
        range.high = *high;
    } else if (colon < 0) {
        return std::nullopt;  // "" or "@"
    }
    // "10:5" sets low 10 above high 5 and gives nothing, while "10:" keeps high at infinity.
    return range.low <= range.high ? std::optional(range) : std::nullopt;
}
