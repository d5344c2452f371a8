// sayvane-ui-focus-probe: one window with one text field. Once the field has
// the keyboard focus it prints "ready <X window id>"; then it prints
// "text <contents>" after every change of the field's text, and "focus-out"
// whenever its window loses the activation. It runs until killed.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

void emitLine(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Focus probe"));
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    window.resize(320, 80);
    window.move(40, 60);
    window.show();
    window.raise();
    window.activateWindow();
    field->setFocus();

    QObject::connect(field, &QLineEdit::textChanged, [](const QString& text) { emitLine("text " + text.toUtf8()); });
    bool ready = false;
    QObject::connect(&app, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
        if (now == field && !ready) {
            ready = true;
            emitLine("ready " + QByteArray::number(qulonglong(window.winId())));
        } else if (!now && ready) {
            emitLine("focus-out");
        }
    });
    // Openbox may take a moment to hand the new window the focus.
    QTimer retry;
    QObject::connect(&retry, &QTimer::timeout, [&] {
        if (!ready) {
            window.activateWindow();
            field->setFocus();
        } else {
            retry.stop();
        }
    });
    retry.start(200);
    return app.exec();
}
