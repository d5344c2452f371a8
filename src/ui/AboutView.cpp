#include "ui/AboutView.h"

#include "config/ConfigStore.h"
#include "core/AppInfo.h"
#include "core/PlatformTexts.h"
#include "ui/AppIcons.h"
#include "ui/settings/FormStyle.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace sayvane {

namespace {

// Text styles relative to the body font: title 22/13, callout 12/13 and
// caption 10/13 of it.
QFont scaledFont(double factor, bool bold = false)
{
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    font.setBold(bold);
    return font;
}

QColor secondaryColor(const QWidget* widget) { return FormStyle::secondary(widget); }

QLabel* makeLabel(const QString& text, const QFont& font, bool secondary, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(false);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondaryColor(parent));
        label->setPalette(palette);
    }
    return label;
}

}  // namespace

AboutView::AboutView(QWidget* parent) : AboutView(AppInfo::version(), AppInfo::buildNumber(), parent) {}

AboutView::AboutView(const QString& version, const QString& build, QWidget* parent) : QWidget(parent)
{
    this->build(version, build);
}

QString AboutView::versionText(const QString& version, const QString& build)
{
    const QString v = version.isEmpty() ? QStringLiteral("dev") : version;
    const QString b = build.isEmpty() ? QStringLiteral("\u2013") : build;
    return tr("Version %1 (%2)").arg(v, b);
}

QString AboutView::descriptionText(TranscriptionProvider provider)
{
    const QString privacy = provider == TranscriptionProvider::local
        ? tr("no audio leaves your machine.")
        : tr("your audio is sent to %1 to be transcribed.").arg(title(provider));
    return PlatformTexts::aboutTagline() + QLatin1Char('\n') + tr("Hold a key, speak, and your words appear \u2014")
        + QLatin1Char('\n') + privacy;
}

void AboutView::followService(ConfigStore& store)
{
    // Every change of the settings arrives here; only a new service changes the line.
    const auto show = [this, &store] {
        const QString text = descriptionText(store.config().provider);
        if (text == m_descriptionLabel->text())
            return;
        m_descriptionLabel->setText(text);
        // Only a line longer than the on-device text's wraps.
        const int room = m_descriptionLabel->width() - 32;
        m_descriptionLabel->setWordWrap(
            QFontMetrics(m_descriptionLabel->font()).boundingRect(QRect(), Qt::AlignHCenter, text).width() > room);
        if (QWidget* top = window(); top && top != this)
            top->adjustSize();
    };
    connect(&store, &ConfigStore::changed, this, show);
    show();
}

QUrl AboutView::whisperCppUrl() { return QUrl(QStringLiteral("https://github.com/ggml-org/whisper.cpp")); }

void AboutView::openWhisperCppPage()
{
    // Only our own https address is ever opened, whatever the label's text holds.
    const QUrl url = whisperCppUrl();
    if (url.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}

void AboutView::build(const QString& version, const QString& build)
{
    setMinimumWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->setAlignment(Qt::AlignHCenter);

    auto* icon = new QLabel(this);
    QIcon appIcon = QApplication::windowIcon();
    if (appIcon.isNull())
        appIcon = AppIcons::application();
    icon->setPixmap(appIcon.pixmap(QSize(80, 80)));
    icon->setFixedSize(80, 80);
    icon->setScaledContents(true);
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    layout->addWidget(makeLabel(AppInfo::name(), scaledFont(22.0 / 13.0, true), false, this), 0, Qt::AlignHCenter);

    auto* versionLabel = makeLabel(versionText(version, build), scaledFont(12.0 / 13.0), true, this);
    versionLabel->setObjectName(QStringLiteral("version"));
    layout->addWidget(versionLabel, 0, Qt::AlignHCenter);

    m_descriptionLabel = makeLabel(descriptionText(), scaledFont(12.0 / 13.0), true, this);
    m_descriptionLabel->setObjectName(QStringLiteral("description"));
    m_descriptionLabel->setTextFormat(Qt::PlainText);
    m_descriptionLabel->setContentsMargins(16, 0, 16, 0);
    // As wide as the on-device text's lines; a remote service's longer
    // last line wraps, so the window keeps its width whichever is chosen.
    const QFontMetrics metrics(m_descriptionLabel->font());
    const int lines =
        metrics.boundingRect(QRect(), Qt::AlignHCenter, descriptionText(TranscriptionProvider::local)).width();
    m_descriptionLabel->setAlignment(Qt::AlignHCenter);
    m_descriptionLabel->setFixedWidth(lines + 32 + 2);
    layout->addWidget(m_descriptionLabel, 0, Qt::AlignHCenter);

    layout->addLayout(FormStyle::insetDivider(this));

    auto* credits = new QVBoxLayout;
    credits->setSpacing(4);
    auto* credit = makeLabel(tr("Made by <b>the Sayvane maintainers</b>"), QApplication::font(), false, this);
    credit->setTextFormat(Qt::RichText);
    credits->addWidget(credit, 0, Qt::AlignHCenter);
    credits->addWidget(
        makeLabel(tr("\u00A9 2026 the Sayvane maintainers. All rights reserved."), scaledFont(10.0 / 13.0), true, this),
        0, Qt::AlignHCenter);
    auto* licenceLabel = makeLabel(tr("Licensed under the GNU GPL v3 or later"), scaledFont(10.0 / 13.0), true, this);
    licenceLabel->setObjectName(QStringLiteral("licence"));
    credits->addWidget(licenceLabel, 0, Qt::AlignHCenter);
    layout->addLayout(credits);

    const QFont caption = scaledFont(10.0 / 13.0);
    const QColor secondary = secondaryColor(this);
    auto* linkLabel = new QLabel(this);
    linkLabel->setObjectName(QStringLiteral("whisperCppLink"));
    linkLabel->setFont(caption);
    linkLabel->setTextFormat(Qt::RichText);
    linkLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    linkLabel->setOpenExternalLinks(false);
    linkLabel->setText(QStringLiteral("<span style=\"color:%1\">Speech recognition powered by "
                                      "<a href=\"%2\">whisper.cpp</a> and OpenAI Whisper</span>")
                           .arg(secondary.name(QColor::HexArgb), whisperCppUrl().toString()));
    connect(linkLabel, &QLabel::linkActivated, this, [this] { openWhisperCppPage(); });
    layout->addWidget(linkLabel, 0, Qt::AlignHCenter);
}

}  // namespace sayvane
