// Every text of the Settings, Welcome and About windows and of the pill
// against what it is drawn on, in a light and a dark palette: at least 4.5:1
// (3:1 for large text), with the relative luminance of the Web Content
// Accessibility Guidelines. Hidden texts count too (the errors and warnings
// wait hidden for their moment, already coloured).
#include "WindowsFixture.h"

#include "models/WhisperModel.h"
#include "ui/AboutView.h"
#include "ui/RecordingIndicator.h"
#include "ui/SettingsView.h"
#include "ui/WelcomeView.h"
#include "ui/settings/FormStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleFactory>

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b);
    const QColor text(0xee, 0xee, 0xee);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x6a, 0xc8));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    return p;
}

bool isLarge(const QFont& font)
{
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    return points >= 18.0 || (points >= 14.0 && font.bold());
}

// What `widget` is drawn on: the first of it and its ancestors that fills
// its background, or the window's colour.
QColor backgroundOf(const QWidget* widget, const QColor& window)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->autoFillBackground())
            return w->palette().color(w->backgroundRole());
        if (w->isWindow())
            break;
    }
    return window;
}

struct Text {
    QString name;
    QColor color;
    QColor background;
    QFont font;
};

// The texts of `root` and its children with the colours they are drawn in.
QList<Text> textsOf(QWidget* root, std::optional<QColor> drawnOn = std::nullopt)
{
    QList<Text> texts;
    const QColor window = drawnOn.value_or(root->palette().color(QPalette::Window));
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isEnabled())
            continue;  // inactive controls are not held to it
        const QString name = QStringLiteral("%1 \"%2\"")
                                 .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
        const QPalette& palette = widget->palette();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (!label->pixmap().isNull())
                continue;
            const QColor background = backgroundOf(label, window);
            texts.append({name + QStringLiteral(" (%1)").arg(label->text().left(40)),
                          palette.color(label->foregroundRole()), background, label->font()});
            // Colours named in rich text, and links.
            static const QRegularExpression colour(QStringLiteral("color:\\s*(#[0-9a-fA-F]{6,8})"));
            for (auto it = colour.globalMatch(label->text()); it.hasNext();)
                texts.append(
                    {name + QStringLiteral(" span"), QColor(it.next().captured(1)), background, label->font()});
            if (label->text().contains(QLatin1String("<a ")))
                texts.append(
                    {name + QStringLiteral(" link"), palette.color(QPalette::Link), background, label->font()});
        } else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
            texts.append({name, palette.color(QPalette::WindowText), backgroundOf(widget, window), widget->font()});
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->text().isEmpty())
                continue;
            if (button->property("prominent").toBool()) {
                // Drawn by its style sheet: "background-color: #rrggbb; color: #rrggbb".
                static const QRegularExpression sheet(
                    QStringLiteral("background-color:\\s*(#[0-9a-fA-F]{6});\\s*color:\\s*(#[0-9a-fA-F]{6})"));
                const QRegularExpressionMatch colours = sheet.match(button->styleSheet());
                EXPECT_TRUE(colours.hasMatch()) << name.toStdString();
                texts.append({name, QColor(colours.captured(2)), QColor(colours.captured(1)), button->font()});
            } else
                texts.append(
                    {name, palette.color(QPalette::ButtonText), palette.color(QPalette::Button), button->font()});
        } else if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget)) {
            const bool field = qobject_cast<QLineEdit*>(widget) || static_cast<QComboBox*>(widget)->isEditable();
            texts.append({name, palette.color(field ? QPalette::Text : QPalette::ButtonText),
                          palette.color(field ? QPalette::Base : QPalette::Button), widget->font()});
        }
    }
    return texts;
}

std::string unreadable(const QList<Text>& texts)
{
    QStringList found;
    for (const Text& text : texts) {
        const double needed = isLarge(text.font) ? FormStyle::kLargeTextContrast : FormStyle::kTextContrast;
        const QColor shown = FormStyle::readable(text.color, text.background, 1.0);  // alpha blended only
        const double ratio = FormStyle::contrastRatio(shown, text.background);
        if (ratio + 1e-6 < needed)
            found << QStringLiteral("%1: %2 on %3 is %4:1")
                         .arg(text.name, shown.name(), text.background.name())
                         .arg(ratio, 0, 'f', 2);
    }
    return found.join(QLatin1Char('\n')).toStdString();
}

TEST(ContrastRatioTest, FollowsTheGuidelinesFormula)
{
    EXPECT_NEAR(FormStyle::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(FormStyle::contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    // Known pairs: #777777 on white is 4.48, the old orange on white 2.2.
    EXPECT_NEAR(FormStyle::contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(FormStyle::contrastRatio(FormStyle::orange(), Qt::white), 2.2, 0.05);
    // Made readable: just enough, on light and on dark.
    for (const QColor& background : {QColor(Qt::white), QColor(0xef, 0xef, 0xef), QColor(0x2b, 0x2b, 0x2b)}) {
        for (const QColor& colour : {FormStyle::orange(), FormStyle::red(), FormStyle::green(), FormStyle::gray()}) {
            const double ratio = FormStyle::contrastRatio(FormStyle::readable(colour, background), background);
            EXPECT_GE(ratio, 4.5) << colour.name().toStdString() << " on " << background.name().toStdString();
            if (FormStyle::contrastRatio(colour, background) < 4.5) {
                EXPECT_LT(ratio, 5.0) << "not more than it takes";
            }
        }
    }
}

class ContrastTest : public ::testing::TestWithParam<bool>, protected WindowParts {
protected:
    void SetUp() override
    {
        m_palette = QApplication::palette();
        if (GetParam())
            QApplication::setPalette(darkPalette());
        else
            QApplication::setPalette(QApplication::style()->standardPalette());
    }
    void TearDown() override { QApplication::setPalette(m_palette); }

private:
    QPalette m_palette;
};

TEST_P(ContrastTest, SettingsTextsAreReadable)
{
    services.trusted = false;
    touch(WhisperModel::pathFor(QStringLiteral("my-own-model.bin")));
    Config config = store.config();
    // The English-only warning, and a missing engine (the installer's row).
    config.modelPath = WhisperModel::pathFor(QStringLiteral("ggml-base.en.bin"));
    touch(config.modelPath);
    config.language = QStringLiteral("de");
    config.whisperServerPath = QStringLiteral("/nonexistent/whisper-server");
    store.setConfig(config);
    SettingsView view(store, engineControl, downloader, installer, services, clock);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(unreadable(textsOf(&view)), std::string());

    // "Audio will leave this computer", asked when a remote service is chosen.
    auto* service = view.findChild<QComboBox*>(QStringLiteral("servicePicker"));
    ASSERT_NE(service, nullptr);
    choose(service,
           service->findData(rawValue(TranscriptionProvider::openai)) >= 0
               ? service->findData(rawValue(TranscriptionProvider::openai))
               : 1);
    QApplication::processEvents();
    EXPECT_EQ(unreadable(textsOf(&view)), std::string());
}

TEST_P(ContrastTest, WelcomeAndAboutTextsAreReadable)
{
    services.trusted = false;
    Config config = store.config();
    config.whisperServerPath = QStringLiteral("/nonexistent/whisper-server");
    store.setConfig(config);
    WelcomeView welcome(store, engineControl, downloader, installer, services, {}, clock);
    welcome.show();
    AboutView about;
    about.followService(store);
    about.show();
    QApplication::processEvents();
    EXPECT_EQ(unreadable(textsOf(&welcome)), std::string());
    EXPECT_EQ(unreadable(textsOf(&about)), std::string());
}

TEST_P(ContrastTest, PillTextsAreReadable)
{
    RecordingIndicator indicator(clock);
    indicator.show(RecordingIndicator::Mode::Listening, [] { return 0.5f; });
    QWidget* pill = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("pill"))
            pill = widget;
    ASSERT_NE(pill, nullptr);
    // The card paints its own dark background, whatever the palette.
    EXPECT_EQ(unreadable(textsOf(pill, RecordingIndicator::cardBackground())), std::string());
    indicator.showTransient(QStringLiteral("Didn't hear anything"));
    EXPECT_EQ(unreadable(textsOf(pill, RecordingIndicator::cardBackground())), std::string());
}

INSTANTIATE_TEST_SUITE_P(Palettes, ContrastTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace sayvane::test
