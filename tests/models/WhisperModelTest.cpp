#include "models/WhisperModel.h"

#include "core/ServiceSettings.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace sayvane;

namespace {

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

}  // namespace

TEST(WhisperModel, CatalogHasTheFiveModelsInOrder)
{
    const QList<WhisperModel>& catalog = WhisperModel::catalog();
    ASSERT_EQ(catalog.size(), 5);
    const QList<QPair<QString, qint64>> expected{
        {"ggml-large-v3-turbo.bin", 1624}, {"ggml-large-v3-turbo-q5_0.bin", 574},
        {"ggml-small.bin", 488},           {"ggml-small.en.bin", 488},
        {"ggml-base.en.bin", 148},
    };
    for (qsizetype i = 0; i < catalog.size(); ++i) {
        EXPECT_EQ(catalog[i].fileName, expected[i].first);
        EXPECT_EQ(catalog[i].sizeMB, expected[i].second);
    }
    EXPECT_EQ(WhisperModel::firstLaunchModel().title, "Large v3 Turbo (compact)");
    EXPECT_EQ(catalog[4].rowDetail(), QString::fromUtf8("Fastest, lighter accuracy \u00B7 148 MB"));
    // The configured default is entry 1, and it counts as in use.
    EXPECT_TRUE(catalog[0].isInUse(Config::defaults()));
}

TEST(WhisperModel, RepositoryAddressesComeFromTheSetting)
{
    EXPECT_EQ(WhisperModel::catalog()[2].downloadURL().toString(),
              "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small.bin");
    test::ScopedEnv repository("SAYVANE_MODEL_REPOSITORY_URL", "http://127.0.0.1:9/repo");
    EXPECT_EQ(WhisperModel::catalog()[2].downloadURL().toString(),
              "http://127.0.0.1:9/repo/resolve/main/ggml-small.bin");
    EXPECT_EQ(modelRepositoryListingURL().toString(), "http://127.0.0.1:9/repo/tree/main");
}

TEST(WhisperModel, SizeLabels)
{
    const QList<QPair<qint64, QString>> cases{
        {0, "0 MB"}, {148, "148 MB"}, {999, "999 MB"}, {1000, "1.0 GB"}, {1624, "1.6 GB"}, {12345, "12.3 GB"},
    };
    for (const auto& [size, label] : cases)
        EXPECT_EQ(sizeLabel(size), label) << size;
}

TEST(WhisperModel, InstalledMeansAnEntryOfThatNameAndInUseIsAnExactPathMatch)
{
    const WhisperModel& model = WhisperModel::catalog()[4];
    EXPECT_FALSE(model.isInstalled());
    QDir().mkpath(Config::modelsDir() + "/" + model.fileName);  // even a folder counts
    EXPECT_TRUE(model.isInstalled());
    EXPECT_FALSE(WhisperModel::catalog()[3].isInstalled());

    Config config = Config::defaults();
    config.modelPath = Config::modelsDir() + "/ggml-base.en.bin";
    EXPECT_TRUE(model.isInUse(config));
    EXPECT_FALSE(WhisperModel::catalog()[0].isInUse(config));
    config.modelPath = Config::modelsDir() + "//ggml-base.en.bin";
    EXPECT_FALSE(model.isInUse(config));
    config.modelPath = Config::modelsDir() + "/mine.bin";
    EXPECT_TRUE(WhisperModel::isInUse("mine.bin", config));
}

TEST(WhisperModel, ExtraModelsAreOtherBinFilesSortedByCharacterCode)
{
    EXPECT_TRUE(refreshExtraModels().isEmpty());  // no folder yet

    const QString dir = Config::modelsDir();
    for (const char* name : {"ggml-small.en.bin", "mine.bin", "Notes.txt", "a.BIN", "b.bin", "Zeta.bin", "alpha.bin",
                             ".ggml-small.bin.AbC123.download"})
        touch(dir + "/" + name);
    QDir().mkpath(dir + "/folder.bin");
    touch(dir + "/sub/deep.bin");

    EXPECT_EQ(refreshExtraModels(), QStringList({"Zeta.bin", "alpha.bin", "b.bin", "folder.bin", "mine.bin"}));

    // Read afresh on every call.
    QFile::remove(dir + "/mine.bin");
    EXPECT_EQ(refreshExtraModels(), QStringList({"Zeta.bin", "alpha.bin", "b.bin", "folder.bin"}));
}

TEST(WhisperModel, EnglishOnlyMismatch)
{
    struct Case {
        TranscriptionProvider provider;
        QString language;
        QString modelPath;
        bool mismatch;
    };
    const QString models = Config::modelsDir();
    const QList<Case> cases{
        {TranscriptionProvider::local, "auto", models + "/ggml-small.en.bin", true},
        {TranscriptionProvider::local, "de", models + "/ggml-base.en.bin", true},
        {TranscriptionProvider::local, "en", models + "/ggml-small.en.bin", false},
        {TranscriptionProvider::openai, "auto", models + "/ggml-small.en.bin", false},
        {TranscriptionProvider::groq, "auto", models + "/ggml-small.en.bin", false},
        {TranscriptionProvider::local, "auto", models + "/my.en-tuned.bin", true},
        {TranscriptionProvider::local, "auto", "/data/models.en/ggml-small.bin", false},
        {TranscriptionProvider::local, "auto", models + "/ggml-large-v3-turbo.bin", false},
        {TranscriptionProvider::local, "auto", "", false},
        {TranscriptionProvider::local, "EN", models + "/ggml-small.en.bin", true},
    };
    for (const Case& c : cases) {
        Config config = Config::defaults();
        config.provider = c.provider;
        config.language = c.language;
        config.modelPath = c.modelPath;
        EXPECT_EQ(englishOnlyModelMismatch(config), c.mismatch)
            << c.modelPath.toStdString() << " " << c.language.toStdString();
    }

    Config config = Config::defaults();
    config.modelPath = models + "/ggml-base.en.bin";
    EXPECT_TRUE(englishOnlyModelWarning(config).startsWith(
        "The current model (ggml-base.en.bin) is English-only. Switch to a multilingual model below"));
}

namespace {

class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;
    bool folderExisted = false;

public slots:
    void open(const QUrl& url)
    {
        urls.append(url);
        folderExisted = QFileInfo(url.toLocalFile()).isDir();
    }
};

}  // namespace

TEST(WhisperModel, OpeningTheModelsFolderCreatesItFirst)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    openModelsFolder();
    QDesktopServices::unsetUrlHandler("file");

    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(Config::modelsDir()));
    EXPECT_TRUE(catcher.folderExisted);
}

#include "WhisperModelTest.moc"
