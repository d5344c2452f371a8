// These tests draw widgets and never need the shared X display: run them on
// Qt's offscreen platform, chosen before the test main makes QApplication.
#include <QByteArray>

namespace {
const bool offscreenChosen = qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}
