/*
 * Holds a bar's range, position and step; SetRange, SetPos and StepIt each keep the position
 * inside the range, or at the lower bound when the range is inverted.
 */
#include "app/ProgressBarModel.h"

#include <algorithm>

namespace {
int Low16(int value) { return value & 0xFFFF; }
}  // namespace

void ProgressBarModel::SetRange(int lower, int upper) {
    // Only the low 16 bits of each bound are kept, so SetRange(0, 70000) gives an upper bound of
    // 4464.
    m_lower = Low16(lower);
    m_upper = Low16(upper);
    SetPos(m_pos);
}

void ProgressBarModel::SetPos(int position) {
    m_pos = m_upper < m_lower ? m_lower : std::clamp(position, m_lower, m_upper);
}

void ProgressBarModel::StepIt() {
    const long long next = static_cast<long long>(m_pos) + m_step;
    // Past the upper bound it wraps to the lower: with range 0..100, position 95 and step 10, the
    // position becomes 0.
    m_pos = next > m_upper ? m_lower : static_cast<int>(std::max<long long>(next, m_lower));
}
