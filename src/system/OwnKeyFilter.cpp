#include "system/OwnKeyFilter.h"

namespace sayvane {

void OwnKeyFilter::expect(const QList<int>& evdevCodes, qint64 nowMs)
{
    const qint64 until = nowMs + kChordWindow.count();
    for (int code : evdevCodes) {
        m_expected.append({code, true, until});
        m_expected.append({code, false, until});
    }
}

bool OwnKeyFilter::isOurs(const KeyEventSource::Event& event, qint64 nowMs)
{
    m_expected.removeIf([nowMs](const Expected& expected) { return expected.untilMs < nowMs; });
    if (event.origin == KeyEventSource::Origin::keyboard || event.repeat)
        return false;
    for (qsizetype i = 0; i < m_expected.size(); ++i) {
        if (m_expected[i].evdevCode == event.evdevCode && m_expected[i].pressed == event.pressed) {
            m_expected.removeAt(i);
            return true;
        }
    }
    return false;
}

}  // namespace sayvane
