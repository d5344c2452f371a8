#include "ui/RecordingIndicator.h"

#include "system/PillPlacement.h"
#include "ui/GradientEQView.h"
#include "ui/IndicatorCancelButton.h"
#include "ui/IndicatorDot.h"
#include "ui/IndicatorPanel.h"

#include <QApplication>
#include <QEasingCurve>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include <cmath>

namespace sayvane {

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kPulseFrame{33};

QString listeningText() { return QCoreApplication::translate("RecordingIndicator", "Listening\u2026"); }
QString pressAgainText() { return QCoreApplication::translate("RecordingIndicator", "Press again to stop"); }
QString transcribingText() { return QCoreApplication::translate("RecordingIndicator", "Transcribing\u2026"); }

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The label's frames: beside the meter and before the clock while listening
// or transcribing; a message alone has the rest of the card, in up to two
// lines, and a smaller font where two lines of the usual one are not enough.
const QRect kLabelFrame(118, 18, 118, 20);
const QRect kMessageFrame(118, 6, 188, 44);
// "Press again to stop" in up to two lines between the meter and the clock.
const QRect kHintFrame(118, 8, 112, 40);
constexpr int kLabelPixelSize = 14;
constexpr int kSmallestMessagePixelSize = 11;

QFont messageFont(const QString& message, const QRect& frame = kMessageFrame)
{
    for (int size = kLabelPixelSize; size > kSmallestMessagePixelSize; --size) {
        const QFont font = systemFont(size, QFont::DemiBold);
        const QRect needed =
            QFontMetrics(font).boundingRect(QRect(0, 0, frame.width(), 10000), Qt::TextWordWrap, message);
        if (needed.width() <= frame.width() && needed.height() <= frame.height())
            return font;
    }
    return systemFont(kSmallestMessagePixelSize, QFont::DemiBold);
}

}  // namespace

const QColor& RecordingIndicator::cardBackground()
{
    static const QColor c(11, 16, 32);
    return c;
}
const QColor& RecordingIndicator::cardBorder()
{
    static const QColor c = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.08f);
    return c;
}
const QColor& RecordingIndicator::textPrimary()
{
    static const QColor c(255, 255, 255);
    return c;
}
const QColor& RecordingIndicator::textMuted()
{
    static const QColor c(170, 178, 207);
    return c;
}
const QColor& RecordingIndicator::recordRed()
{
    static const QColor c(239, 68, 68);
    return c;
}
const QColor& RecordingIndicator::cyan()
{
    static const QColor c(0, 212, 224);
    return c;
}

RecordingIndicator::RecordingIndicator(Clock& clock, PillPlacement* placement, QObject* parent)
    : QObject(parent), m_clock(clock), m_placement(placement ? *placement : PillPlacement::standard()),
      m_transientToken(QUuid::createUuid()), m_clockStartedMs(clock.monotonicMs())
{}

RecordingIndicator::~RecordingIndicator()
{
    // The timers call back into the parts of the panel; stop them first.
    m_clockTimer.reset();
    m_pulseTimer.reset();
    if (m_eqView)
        m_eqView->stopAnimating();
}

void RecordingIndicator::buildPanel()
{
    // Each part is named (objectName), so it can be found from outside.
    m_panel = std::make_unique<IndicatorPanel>(cardBackground(), cardBorder(), m_placement);
    m_panel->setObjectName(QStringLiteral("pill"));
    // The pill's row; the card with the words grows above it.
    m_row = new QWidget(m_panel.get());
    m_row->setGeometry(0, 0, IndicatorPanel::kWidth, IndicatorPanel::kHeight);
    m_row->setFocusPolicy(Qt::NoFocus);
    QWidget* content = m_row;

    m_words = new QLabel(m_panel.get());
    m_words->setObjectName(QStringLiteral("pillWords"));
    m_words->setGeometry(20, 10, IndicatorPanel::kWidth - 40, kWordsCardHeight - 8);
    m_words->setFont(systemFont(13, QFont::Normal));
    m_words->setWordWrap(true);
    m_words->setTextInteractionFlags(Qt::NoTextInteraction);
    m_words->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_words->setFocusPolicy(Qt::NoFocus);
    m_words->setTextFormat(Qt::PlainText);
    QPalette wordsPalette = m_words->palette();
    wordsPalette.setColor(QPalette::WindowText, textPrimary());
    m_words->setPalette(wordsPalette);
    m_words->hide();

    // Frames in top-left coordinates of the 320 x 56 card.
    m_dotView = new IndicatorDot(content);
    m_dotView->setObjectName(QStringLiteral("pillDot"));
    m_dotView->setGeometry(20, 23, 10, 10);
    m_dotView->setColor(recordRed());

    m_eqView = new GradientEQView(content, m_clock);
    m_eqView->setObjectName(QStringLiteral("pillMeter"));
    m_eqView->setGeometry(44, 13, 62, 30);

    m_label = new QLabel(listeningText(), content);
    m_label->setObjectName(QStringLiteral("pillLabel"));
    m_label->setGeometry(kLabelFrame);
    m_label->setFont(systemFont(kLabelPixelSize, QFont::DemiBold));
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setFocusPolicy(Qt::NoFocus);
    QPalette labelPalette = m_label->palette();
    labelPalette.setColor(QPalette::WindowText, textPrimary());
    m_label->setPalette(labelPalette);

    m_timerLabel = new QLabel(QStringLiteral("00:00"), content);
    m_timerLabel->setObjectName(QStringLiteral("pillClock"));
    m_timerLabel->setGeometry(232, 19, 46, 18);
    m_timerLabel->setFont(systemFont(13, QFont::Medium));
    m_timerLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    m_timerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_timerLabel->setFocusPolicy(Qt::NoFocus);
    QPalette timerPalette = m_timerLabel->palette();
    timerPalette.setColor(QPalette::WindowText, textMuted());
    m_timerLabel->setPalette(timerPalette);

    m_cancelButton = new IndicatorCancelButton(content);
    m_cancelButton->setObjectName(QStringLiteral("pillCancel"));
    m_cancelButton->setGeometry(286, 18, 20, 20);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &RecordingIndicator::cancelRequested);

    m_pulseTimer = m_clock.createTimer();
    QPointer<RecordingIndicator> self(this);
    m_pulseTimer->setCallback([self] {
        if (self && self->m_dotView)
            self->m_dotView->setOpacity(pulseOpacity(self->m_clock.monotonicMs() - self->m_pulseStartedMs));
    });

    m_panel->ensurePolished();
}

void RecordingIndicator::show(Mode mode, LevelSource levelSource)
{
    m_transientToken = QUuid::createUuid();
    m_levelSource = std::move(levelSource);
    if (!m_panel)
        buildPanel();

    m_transcribing = mode == Mode::Transcribing;
    m_listening = mode == Mode::Listening;
    setWordsCard(false);
    m_label->setToolTip(QString());
    m_dotView->setVisible(true);
    m_timerLabel->setVisible(true);
    m_label->setWordWrap(false);
    m_label->setGeometry(kLabelFrame);
    m_label->setFont(systemFont(kLabelPixelSize, QFont::DemiBold));
    if (mode == Mode::Listening && m_pressAgainToStop) {
        m_label->setWordWrap(true);
        m_label->setGeometry(kHintFrame);
        m_label->setFont(messageFont(pressAgainText(), kHintFrame));
        m_label->setText(pressAgainText());
    } else if (mode == Mode::Listening) {
        m_label->setText(listeningText());
    }
    if (mode == Mode::Listening) {
        m_cancelButton->setVisible(true);
        m_dotView->setColor(recordRed());
        setDotPulsing(true);
        QPointer<RecordingIndicator> self(this);
        m_eqView->setLevelSource([self]() -> float {
            if (!self || !self->m_levelSource)
                return 0.0f;
            return self->m_levelSource();
        });
    } else {
        m_label->setText(transcribingText());
        m_cancelButton->setVisible(false);
        m_dotView->setColor(cyan());
        setDotPulsing(false);
        m_eqView->setLevelSource([] { return kTranscribingLevel; });
    }
    restartClock();
    m_eqView->startAnimating();
    positionAndRaise();
}

void RecordingIndicator::showTextSoFar(const QString& text)
{
    if (!m_panel || !m_transcribing || text.trimmed().isEmpty())
        return;
    // The newest words are the ones worth seeing.
    const QString line = text.simplified();
    m_label->setText(QFontMetrics(m_label->font()).elidedText(line, Qt::ElideLeft, m_label->width()));
    m_label->setToolTip(line);
}

void RecordingIndicator::showWordsSoFar(const QString& text)
{
    const QString words = text.simplified();
    if (!m_panel || !m_listening || words.isEmpty())
        return;
    // The newest words that fit in two lines, whole words first.
    const QFontMetrics metrics(m_words->font());
    const QRect frame(0, 0, m_words->width(), 10000);
    const int twoLines = metrics.lineSpacing() * 2;
    QString shown = words;
    while (metrics.boundingRect(frame, Qt::TextWordWrap, shown).height() > twoLines) {
        const qsizetype space = shown.indexOf(QLatin1Char(' '), 1);
        shown = space > 0 ? shown.mid(space + 1) : shown.mid(1);
    }
    m_words->setText(shown == words ? shown : QStringLiteral("\u2026") + shown);
    setWordsCard(true);
}

void RecordingIndicator::setWordsCard(bool shown)
{
    if (!m_panel)
        return;
    const int extra = shown ? kWordsCardHeight : 0;
    m_words->setVisible(shown);
    if (m_panel->extraHeight() == extra)
        return;
    // The row keeps its place on the screen; the card grows upward.
    m_panel->setExtraHeight(extra);
    m_row->move(0, extra);
    if (m_panel->isVisible())
        positionAndRaise();
}

void RecordingIndicator::showTransient(const QString& message)
{
    m_transcribing = false;
    m_listening = false;
    if (!m_panel)
        buildPanel();
    setWordsCard(false);
    stopClock();
    m_label->setWordWrap(true);
    m_label->setGeometry(kMessageFrame);
    m_label->setFont(messageFont(message));
    m_label->setText(message);
    m_cancelButton->setVisible(false);
    m_dotView->setVisible(false);
    m_timerLabel->setVisible(false);
    // The dot is hidden: no need to keep animating it.
    m_pulseTimer->stop();
    m_eqView->setLevelSource([] { return kTransientLevel; });
    m_eqView->startAnimating();
    positionAndRaise();

    const QUuid token = QUuid::createUuid();
    m_transientToken = token;
    m_clock.singleShot(kTransientDuration, this, [this, token] {
        if (m_transientToken == token)
            hide();
    });
}

void RecordingIndicator::hide()
{
    m_transcribing = false;
    m_listening = false;
    setWordsCard(false);
    m_transientToken = QUuid::createUuid();
    stopClock();
    if (m_pulseTimer)
        m_pulseTimer->stop();
    if (m_eqView)
        m_eqView->stopAnimating();
    if (m_panel)
        m_panel->hide();
}

QPoint RecordingIndicator::positionFor(const QRect& available)
{
    const int x = available.x() + available.width() / 2 - IndicatorPanel::kWidth / 2;
    const int y = available.y() + available.height() - kBottomMargin - IndicatorPanel::kHeight;
    return {x, y};
}

void RecordingIndicator::positionAndRaise()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_panel->move(positionFor(screen->availableGeometry()) - QPoint(0, m_panel->extraHeight()));
    if (!m_placement.canShow())
        return;
    m_panel->updateShape();
    m_panel->show();
    if (m_placement.raisesWindows())
        m_panel->raise();
}

void RecordingIndicator::setDotPulsing(bool pulsing)
{
    m_pulseTimer->stop();
    m_dotView->setOpacity(1.0);
    if (pulsing) {
        m_pulseStartedMs = m_clock.monotonicMs();
        m_pulseTimer->start(kPulseFrame);
    }
}

bool RecordingIndicator::isDotPulsing() const { return m_pulseTimer && m_pulseTimer->isActive(); }

bool RecordingIndicator::isClockRunning() const { return m_clockTimer && m_clockTimer->isActive(); }

double RecordingIndicator::pulseOpacity(qint64 elapsedMs)
{
    // Core-Animation style ease-in-ease-out: cubic Bezier (0.42, 0), (0.58, 1).
    static const QEasingCurve easeInOut = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return curve;
    }();
    const qint64 half = kPulseHalfPeriod.count();
    const qint64 t = std::max<qint64>(0, elapsedMs) % (2 * half);
    const double progress = t < half ? double(t) / half : double(2 * half - t) / half;
    return 1.0 - (1.0 - kPulseLowOpacity) * easeInOut.valueForProgress(progress);
}

QString RecordingIndicator::clockText(qint64 elapsedMs)
{
    const qint64 elapsed = std::max<qint64>(0, elapsedMs) / 1000;
    const qint64 minutes = elapsed / 60;
    const qint64 seconds = elapsed - minutes * 60;
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(seconds));
}

void RecordingIndicator::restartClock()
{
    m_clockStartedMs = m_clock.monotonicMs();
    m_timerLabel->setText(QStringLiteral("00:00"));
    if (!m_clockTimer) {
        m_clockTimer = m_clock.createTimer();
        QPointer<RecordingIndicator> self(this);
        m_clockTimer->setCallback([self] {
            if (self)
                self->updateClockLabel();
        });
    }
    m_clockTimer->start(kClockInterval);
}

void RecordingIndicator::stopClock()
{
    if (m_clockTimer)
        m_clockTimer->stop();
}

void RecordingIndicator::updateClockLabel()
{
    if (m_timerLabel)
        m_timerLabel->setText(clockText(m_clock.monotonicMs() - m_clockStartedMs));
}

}  // namespace sayvane
