// A one-field window for tests of key listening and paste. It prints one
// line per observation on standard output:
//   WINDOW <X window id>      once shown
//   FOCUS                     whenever the field holds the keyboard focus
//   BLUR                      whenever its window loses the keyboard focus
//   TEXT <base64 of UTF-8>    the field's whole text, after each change
//   KEY <native key code> <down|up|repeat>   every key event it receives
//   BUTTON <X button number> <down|up>     every mouse button press and release
//   SHORTCUT <keys>           every key press with Ctrl, Alt or Meta held, as
//                             Qt names it ("Ctrl+Shift+V")
//   OFFERED                   after an "offer" command took effect
// and reads commands on standard input, one a line:
//   offer TYPE=BASE64 ...     puts these types and contents on the clipboard
// --app-id NAME names it (Wayland app id, X11 window class); --multiline
// makes the field a plain text editor, which takes line breaks.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

#include <unistd.h>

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
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWindowType()) {
            auto* key = static_cast<QKeyEvent*>(event);
            const char* kind = event->type() == QEvent::KeyRelease ? "up" : key->isAutoRepeat() ? "repeat" : "down";
            say(QStringLiteral("KEY %1 %2").arg(key->nativeScanCode()).arg(QLatin1String(kind)));
            const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
            if (event->type() == QEvent::KeyPress && (key->modifiers() & chord) && key->key() != Qt::Key_Control
                && key->key() != Qt::Key_Shift && key->key() != Qt::Key_Alt && key->key() != Qt::Key_Meta)
                say(QStringLiteral("SHORTCUT ")
                    + QKeySequence(key->modifiers() | Qt::Key(key->key())).toString(QKeySequence::PortableText));
        }
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
            && watched->isWindowType()) {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            // X's numbers of the buttons Qt names.
            const int number = button == Qt::LeftButton ? 1
                : button == Qt::MiddleButton            ? 2
                : button == Qt::RightButton             ? 3
                : button == Qt::BackButton              ? 8
                : button == Qt::ForwardButton           ? 9
                                                        : 0;
            say(QStringLiteral("BUTTON %1 %2")
                    .arg(number)
                    .arg(QLatin1String(event->type() == QEvent::MouseButtonPress ? "down" : "up")));
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    bool multiline = false;
    for (int i = 1; i < argc; ++i)
        multiline = multiline || qstrcmp(argv[i], "--multiline") == 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--app-id") == 0) {
            QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[i + 1]));
            QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[i + 1]));
        }
    }
    QApplication app(argc, argv);
    KeyReporter reporter;
    app.installEventFilter(&reporter);

    QWidget window;
    window.setWindowTitle(QStringLiteral("sayvane-textfield"));
    auto* layout = new QVBoxLayout(&window);
    QWidget* field = nullptr;
    if (multiline) {
        auto* editor = new QPlainTextEdit;
        QObject::connect(editor, &QPlainTextEdit::textChanged, [editor] {
            say(QStringLiteral("TEXT ") + QString::fromLatin1(editor->toPlainText().toUtf8().toBase64()));
        });
        field = editor;
    } else {
        auto* line = new QLineEdit;
        QObject::connect(line, &QLineEdit::textChanged, [](const QString& text) {
            say(QStringLiteral("TEXT ") + QString::fromLatin1(text.toUtf8().toBase64()));
        });
        field = line;
    }
    layout->addWidget(field);
    window.resize(400, multiline ? 160 : 80);
    QObject::connect(&app, &QApplication::focusChanged, [field](QWidget*, QWidget* now) {
        if (now == field && field->window()->isActiveWindow())
            say(QStringLiteral("FOCUS"));
    });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, [field](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && field->hasFocus())
            say(QStringLiteral("FOCUS"));
        else if (state != Qt::ApplicationActive)
            say(QStringLiteral("BLUR"));
    });
    window.show();
    window.raise();
    window.activateWindow();
    field->setFocus();
    say(QStringLiteral("WINDOW %1").arg(window.winId()));

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, count);
        for (qsizetype newline; (newline = pending.indexOf('\n')) >= 0;) {
            const QList<QByteArray> words = pending.left(newline).split(' ');
            pending.remove(0, newline + 1);
            if (words.first() == "offer") {
                auto* data = new QMimeData;
                for (qsizetype i = 1; i < words.size(); ++i) {
                    const qsizetype equals = words[i].indexOf('=');
                    data->setData(QString::fromUtf8(words[i].left(equals)),
                                  QByteArray::fromBase64(words[i].mid(equals + 1)));
                }
                QGuiApplication::clipboard()->setMimeData(data);
                say(QStringLiteral("OFFERED"));
            }
        }
    });
    return app.exec();
}
