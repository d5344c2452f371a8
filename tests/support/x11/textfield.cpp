// A one-field window for tests of key listening and paste. It prints one
// line per observation on standard output:
//   WINDOW <X window id>      once shown
//   FOCUS                     whenever the field holds the keyboard focus
//   TEXT <base64 of UTF-8>    the field's whole text, after each change
//   KEY <native key code> <down|up|repeat>   every key event it receives
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

void say(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class KeyReporter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            && watched->isWindowType()) {
            auto* key = static_cast<QKeyEvent*>(event);
            const char* kind = event->type() == QEvent::KeyRelease ? "up"
                               : key->isAutoRepeat()              ? "repeat"
                                                                  : "down";
            say(QStringLiteral("KEY %1 %2").arg(key->nativeScanCode()).arg(QLatin1String(kind)));
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    KeyReporter reporter;
    app.installEventFilter(&reporter);

    QWidget window;
    window.setWindowTitle(QStringLiteral("sayvane-textfield"));
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    layout->addWidget(field);
    window.resize(400, 80);
    QObject::connect(field, &QLineEdit::textChanged, [](const QString& text) {
        say(QStringLiteral("TEXT ") + QString::fromLatin1(text.toUtf8().toBase64()));
    });
    QObject::connect(&app, &QApplication::focusChanged, [field](QWidget*, QWidget* now) {
        if (now == field && field->window()->isActiveWindow())
            say(QStringLiteral("FOCUS"));
    });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged,
                     [field](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive && field->hasFocus())
                             say(QStringLiteral("FOCUS"));
                     });
    window.show();
    window.raise();
    window.activateWindow();
    field->setFocus();
    say(QStringLiteral("WINDOW %1").arg(window.winId()));
    return app.exec();
}
