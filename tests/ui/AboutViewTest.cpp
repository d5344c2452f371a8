#include "ui/AboutView.h"

#include "config/ConfigStore.h"

#include "core/AppInfo.h"
#include "ui/AppIcons.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPalette>

#include <gtest/gtest.h>

using sayvane::AboutView;

namespace {

QLabel* label(const AboutView& view, const char* name) { return view.findChild<QLabel*>(QLatin1String(name)); }

// Takes the https addresses the desktop would open in a browser.
class OpenedPages : public QObject {
    Q_OBJECT
public:
    OpenedPages() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~OpenedPages() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    std::vector<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

}  // namespace

TEST(AboutView, VersionLineFallsBackToDevAndAnEnDash)
{
    struct Case {
        QString version, build, text;
    };
    const Case cases[] = {
        {"0.1.0", "42", "Version 0.1.0 (42)"},
        {"", "", QStringLiteral("Version dev (\u2013)")},
        {"1.2", "", QStringLiteral("Version 1.2 (\u2013)")},
        {"", "7", "Version dev (7)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AboutView::versionText(c.version, c.build), c.text) << c.text.toStdString();
        AboutView view(c.version, c.build);
        EXPECT_EQ(label(view, "version")->text(), c.text);
    }
    // The default view shows this build's own identity.
    AboutView built;
    EXPECT_EQ(label(built, "version")->text(),
              AboutView::versionText(sayvane::AppInfo::version(), sayvane::AppInfo::buildNumber()));
}

TEST(AboutView, IsExactlyThreeHundredFortyWideAndBreaksOnlyAtItsTwoLineBreaks)
{
    AboutView view(QStringLiteral("0.1.0"), QStringLiteral("1"));
    view.adjustSize();
    EXPECT_EQ(view.width(), 340);
    EXPECT_EQ(AboutView::descriptionText(),
              QStringLiteral("Fast, private dictation for your desktop.\n"
                             "Hold a key, speak, and your words appear \u2014\n"
                             "no audio leaves your machine."));
    QLabel* description = label(view, "description");
    EXPECT_FALSE(description->wordWrap());
    const QFontMetrics metrics(description->font());
    EXPECT_EQ(description->sizeHint().height(),
              metrics.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignHCenter, description->text()).height()
                  + description->contentsMargins().top() + description->contentsMargins().bottom());
    EXPECT_LE(description->sizeHint().width(), 340) << "fits without wrapping";
    // The licence line sits with the credits and fits as well.
    EXPECT_EQ(label(view, "licence")->text(), QStringLiteral("Licensed under the GNU GPL v3 or later"));
    EXPECT_LE(label(view, "licence")->sizeHint().width(), 340);
}

TEST(AboutView, ThePrivacyLineFollowsTheChosenService)
{
    sayvane::ConfigStore store;
    AboutView view(QStringLiteral("0.1.0"), QStringLiteral("1"));
    view.followService(store);
    EXPECT_TRUE(label(view, "description")->text().endsWith(QStringLiteral("\nno audio leaves your machine.")));

    // A service on the internet is named: the audio goes there.
    sayvane::Config config = store.config();
    config.provider = sayvane::TranscriptionProvider::groq;
    store.setConfig(config);
    EXPECT_EQ(label(view, "description")->text(),
              QStringLiteral("Fast, private dictation for your desktop.\n"
                             "Hold a key, speak, and your words appear \u2014\n"
                             "your audio is sent to Groq to be transcribed."));
    config.provider = sayvane::TranscriptionProvider::custom;
    store.setConfig(config);
    EXPECT_TRUE(label(view, "description")
                    ->text()
                    .endsWith(QStringLiteral("your audio is sent to Custom (OpenAI-compatible) to be transcribed.")));
    EXPECT_FALSE(label(view, "description")->text().contains(QStringLiteral("no audio leaves")));
}

TEST(AboutView, TheLinkOpensOnlyTheProjectPage)
{
    AboutView view;
    OpenedPages opened;
    EXPECT_TRUE(label(view, "whisperCppLink")->text().contains(QStringLiteral(">whisper.cpp</a>")));
    // Whatever the activated link says, the page opened is our own address.
    emit label(view, "whisperCppLink")->linkActivated(QStringLiteral("file:///etc/passwd"));
    ASSERT_EQ(opened.urls.size(), 1u);
    EXPECT_EQ(opened.urls[0], AboutView::whisperCppUrl());
    EXPECT_EQ(opened.urls[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(opened.urls[0].host(), QStringLiteral("github.com"));
}

TEST(AppIcons, EveryIconRendersFromTheCompiledResources)
{
    using namespace sayvane::AppIcons;
    for (const QString& path :
         {applicationIconPath(), trayMicDarkPath(), trayMicLightPath(), trayMicFillPath(), trayMicFillRedPath()}) {
        const QImage image = render(path, 32).toImage();
        int painted = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                painted += image.pixelColor(x, y).alpha() > 0;
        EXPECT_GT(painted, 40) << path.toStdString();
    }
    EXPECT_FALSE(application().isNull());
}

TEST(AppIcons, TheIdleTrayIconContrastsWithThePanel)
{
    using namespace sayvane::AppIcons;
    auto dominant = [](const QIcon& icon) {
        const QImage image = icon.pixmap(22, 22).toImage();
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 22; ++x)
                if (image.pixelColor(x, y).alpha() == 255)
                    return image.pixelColor(x, y);
        return QColor();
    };
    // A light glyph on a dark panel, a dark one on a light panel; recording is red on both.
    EXPECT_GT(dominant(tray(false, true)).lightness(), 200);
    EXPECT_LT(dominant(tray(false, false)).lightness(), 60);
    EXPECT_EQ(dominant(tray(true, true)), QColor(0xff, 0x3b, 0x30));
    EXPECT_EQ(dominant(tray(true, false)), QColor(0xff, 0x3b, 0x30));

    QPalette light;
    light.setColor(QPalette::Window, QColor(0xf6, 0xf5, 0xf4));
    light.setColor(QPalette::WindowText, QColor(0x24, 0x1f, 0x31));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x24, 0x24, 0x24));
    dark.setColor(QPalette::WindowText, QColor(0xff, 0xff, 0xff));
    struct Case {
        const QPalette& palette;
        const char* iconTheme;
        const char* desktop;
        bool darkPanel;
    };
    const Case cases[] = {
        {light, "hicolor", "XFCE", false},
        {dark, "hicolor", "XFCE", true},
        {light, "breeze-dark", "KDE", true},
        {light, "Papirus-Dark", "", true},
        {dark, "breeze", "KDE", true},
        // GNOME Shell's top bar is dark whatever the applications' style.
        {light, "Adwaita", "GNOME", true},
        {light, "Yaru", "ubuntu:GNOME", true},
        {light, "Adwaita", "GNOME-Classic:GNOME", false},
        {light, "Adwaita", "GNOME-Flashback:GNOME", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panelIsDark(c.palette, QString::fromLatin1(c.iconTheme), QString::fromLatin1(c.desktop)), c.darkPanel)
            << c.iconTheme << " " << c.desktop;
}

#include "AboutViewTest.moc"
