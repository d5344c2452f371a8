#include "ui/settings/ModelPage.h"

#include "core/Paths.h"

#include "models/ModelDownloader.h"
#include "models/ModelTimings.h"
#include "ui/settings/FormStyle.h"
#include "ui/settings/InlineConfirmation.h"
#include "ui/settings/WindowServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace sayvane {

using namespace FormWidgets;

struct ModelPage::ModelRow {
    WhisperModel model;
    QWidget* widget = nullptr;
    QLabel* error = nullptr;
    QWidget* errorRow = nullptr;
    QLabel* timing = nullptr;
    QWidget* progressBox = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* percent = nullptr;
    QPushButton* download = nullptr;
    QWidget* inUse = nullptr;
    QPushButton* use = nullptr;
    QPushButton* remove = nullptr;
};

ModelPage::ModelPage(ConfigStore& store, ModelDownloader& downloader, WindowServices& services, QWidget* parent)
    : SettingsPage(tr("Model"), store, parent), m_downloader(downloader), m_services(services)
{
    setObjectName(QStringLiteral("modelSection"));

    m_deleteConfirmation = new InlineConfirmation(this);
    m_deleteConfirmation->setObjectName(QStringLiteral("deleteConfirmation"));

    for (const WhisperModel& model : WhisperModel::catalog())
        addRow(modelRow(model));

    m_customRows = new QWidget;
    m_customRows->setObjectName(QStringLiteral("customModels"));
    m_customLayout = new QVBoxLayout(m_customRows);
    m_customLayout->setContentsMargins(0, 0, 0, 0);
    m_customLayout->setSpacing(6);
    addRow(m_customRows);
    m_customRows->hide();

    // Where models go, for those copied in by hand (offline, or one of
    // one's own).
    QHBoxLayout* folderLayout = nullptr;
    auto* folderRow = hbox(nullptr, 8, &folderLayout);
    auto* folder = new QLabel(Paths::withTilde(Config::modelsDir()), folderRow);
    folder->setObjectName(QStringLiteral("modelsFolder"));
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folder->setWordWrap(true);
    folderLayout->addWidget(folder, 1);
    auto* openFolder = button(tr("Open Folder"), QStringLiteral("openModelsFolder"), folderRow);
    openFolder->setAccessibleName(tr("Open Models Folder"));
    connect(openFolder, &QPushButton::clicked, this, [this] { m_services.openModelsFolder(); });
    folderLayout->addWidget(openFolder);
    addLabeledRow(tr("Models folder"), folderRow);

    m_advice = new QLabel;
    m_advice->setObjectName(QStringLiteral("modelAdvice"));
    m_advice->setFont(FormStyle::caption());
    m_advice->setWordWrap(true);
    m_advice->hide();
    addRow(m_advice);

    QHBoxLayout* linksLayout = nullptr;
    auto* links = hbox(nullptr, 8, &linksLayout);
    linksLayout->addStretch(1);
    auto* browse = new QLabel(links);
    browse->setObjectName(QStringLiteral("browseModels"));
    browse->setFont(FormStyle::caption());
    browse->setTextFormat(Qt::RichText);
    browse->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    browse->setOpenExternalLinks(false);
    browse->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                        .arg(modelRepositoryListingURL().toString().toHtmlEscaped(),
                             tr("Browse all models\u2026").toHtmlEscaped()));
    // Only the listing address we made is opened, whatever the link says.
    connect(browse, &QLabel::linkActivated, this, [this] { m_services.openUrl(modelRepositoryListingURL()); });
    linksLayout->addWidget(browse);
    addRow(links);

    setFooter(
        tr("Models marked (English) are English-only. Drop any ggml .bin file into the models folder to use it."));

    connect(&m_downloader, &ModelDownloader::progressChanged, this, [this] { refresh(m_store.config()); });
    connect(&m_downloader, &ModelDownloader::errorsChanged, this, [this] { refresh(m_store.config()); });

    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchModelsFolder();
        showCustomModels(refreshExtraModels());
    });
    watchModelsFolder();
}

void ModelPage::watchModelsFolder()
{
    // The folder may not exist yet: then the nearest folder above it that
    // does says when the way to it appears.
    QString folder = Config::modelsDir();
    QStringList wanted{folder};
    while (!QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() != folder) {
        folder = QFileInfo(folder).absolutePath();
        wanted = {folder};
    }
    if (!QFileInfo(folder).isDir())
        wanted.clear();
    const QStringList watched = m_watcher->directories();
    for (const QString& path : watched) {
        if (!wanted.contains(path))
            m_watcher->removePath(path);
    }
    for (const QString& path : std::as_const(wanted)) {
        if (!watched.contains(path))
            m_watcher->addPath(path);
    }
}

void ModelPage::parkDeleteConfirmation()
{
    QWidget* holder = m_deleteConfirmation->parentWidget();
    if (holder && holder->layout())
        holder->layout()->removeWidget(m_deleteConfirmation);
    m_deleteConfirmation->setParent(this);
}

QPushButton* ModelPage::deleteButton(const QString& fileName, const QString& title, QVBoxLayout* column, QWidget* row)
{
    auto* remove = button(tr("Delete\u2026"), QStringLiteral("delete"), row);
    remove->setAccessibleName(tr("Delete %1").arg(title));
    connect(remove, &QPushButton::clicked, this,
            [this, fileName, title, column] { askToDelete(fileName, title, column); });
    return remove;
}

void ModelPage::askToDelete(const QString& fileName, const QString& title, QVBoxLayout* column)
{
    // The question appears in the row of the model it is about.
    parkDeleteConfirmation();
    column->addWidget(m_deleteConfirmation);
    m_deleteConfirmation->ask(tr("Delete %1? Its file is removed from the models folder.").arg(title), tr("Delete"),
                              [this, fileName] {
                                  // Never the model in use, even if it became so meanwhile.
                                  if (!WhisperModel::isInUse(fileName, m_store.config()))
                                      QFile::remove(WhisperModel::pathFor(fileName));
                                  showCustomModels(refreshExtraModels());
                              });
}

ModelPage::~ModelPage() { qDeleteAll(m_modelRows); }

QWidget* ModelPage::modelRow(const WhisperModel& model)
{
    auto* row = new ModelRow;
    row->model = model;
    QHBoxLayout* layout = nullptr;
    row->widget = hbox(nullptr, 8, &layout);
    row->widget->setObjectName(QStringLiteral("model:") + model.fileName);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new QLabel(model.title, row->widget));
    column->addWidget(FormStyle::footnote(model.rowDetail(), row->widget));
    row->timing = FormStyle::footnote(QString(), row->widget);
    row->timing->setObjectName(QStringLiteral("timing"));
    column->addWidget(row->timing);
    row->errorRow =
        FormStyle::warningRow(FormStyle::Symbol::exclamationCircleFill, FormStyle::red(), &row->error, row->widget);
    row->error->setObjectName(QStringLiteral("error"));
    column->addWidget(row->errorRow);
    layout->addLayout(column, 1);

    QHBoxLayout* progressLayout = nullptr;
    row->progressBox = hbox(row->widget, 8, &progressLayout);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    row->bar = new QProgressBar(row->progressBox);
    row->bar->setObjectName(QStringLiteral("progress"));
    row->bar->setRange(0, 1000);
    row->bar->setTextVisible(false);
    row->bar->setFixedSize(90, 8);
    progressLayout->addWidget(row->bar);
    row->percent = secondaryLabel(QString(), row->progressBox);
    row->percent->setObjectName(QStringLiteral("percent"));
    row->percent->setFont(FormStyle::monospacedDigits(FormStyle::caption()));
    row->percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->percent->setMinimumWidth(row->percent->fontMetrics().horizontalAdvance(percentText(1.0)));
    progressLayout->addWidget(row->percent);
    layout->addWidget(row->progressBox, 0, Qt::AlignVCenter);

    row->download = button(tr("Download"), QStringLiteral("download"), row->widget);
    // Five buttons read "Download": each is announced with its model.
    row->download->setAccessibleName(tr("Download %1").arg(model.title));
    connect(row->download, &QPushButton::clicked, this, [this, model] { m_downloader.download(model); });
    layout->addWidget(row->download, 0, Qt::AlignVCenter);

    row->inUse = inUseLabel(row->widget);
    layout->addWidget(row->inUse, 0, Qt::AlignVCenter);

    row->use = button(tr("Use"), QStringLiteral("use"), row->widget);
    row->use->setAccessibleName(tr("Use %1").arg(model.title));
    connect(row->use, &QPushButton::clicked, this, [this, model] {
        const QString path = model.path();
        write([path](Config& c) { c.modelPath = path; });
    });
    layout->addWidget(row->use, 0, Qt::AlignVCenter);

    row->remove = deleteButton(model.fileName, model.title, column, row->widget);
    layout->addWidget(row->remove, 0, Qt::AlignVCenter);

    m_modelRows.append(row);
    return row->widget;
}

void ModelPage::showCustomModels(const QStringList& names)
{
    m_extraModels = names;
    // The question may sit in a row about to go.
    if (m_customRows->isAncestorOf(m_deleteConfirmation)) {
        m_deleteConfirmation->dismiss();
        parkDeleteConfirmation();
    }
    while (QLayoutItem* item = m_customLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        delete item;
    }
    for (const QString& name : m_extraModels) {
        QHBoxLayout* layout = nullptr;
        auto* row = hbox(m_customRows, 8, &layout);
        row->setObjectName(QStringLiteral("custom:") + name);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(new QLabel(name, row));
        column->addWidget(FormStyle::footnote(tr("Custom model"), row));
        auto* timing = FormStyle::footnote(QString(), row);
        timing->setObjectName(QStringLiteral("timing"));
        column->addWidget(timing);
        layout->addLayout(column, 1);
        layout->addWidget(inUseLabel(row), 0, Qt::AlignVCenter);
        auto* use = button(tr("Use"), QStringLiteral("use"), row);
        use->setAccessibleName(tr("Use %1").arg(name));
        const QString path = WhisperModel::pathFor(name);
        connect(use, &QPushButton::clicked, this, [this, path] { write([path](Config& c) { c.modelPath = path; }); });
        layout->addWidget(use, 0, Qt::AlignVCenter);
        layout->addWidget(deleteButton(name, name, column, row), 0, Qt::AlignVCenter);
        m_customLayout->addWidget(row);
        row->show();
    }
    m_customRows->setVisible(!m_extraModels.isEmpty());
    refresh(m_store.config());
}

QString ModelPage::timingText(const QMap<QString, qint64>& measuredMs, const QString& fileName)
{
    const auto ms = measuredMs.constFind(fileName);
    return ms == measuredMs.cend() ? QString()
                                   : tr("5 s of speech take %1 on this computer").arg(ModelTimings::secondsLabel(*ms));
}

void ModelPage::refresh(const Config& config)
{
    const QMap<QString, qint64> measured = ModelTimings::all();
    const auto& progress = m_downloader.progress();
    const auto& errors = m_downloader.errors();
    for (ModelRow* row : m_modelRows) {
        const QString& name = row->model.fileName;
        const auto error = errors.constFind(name);
        row->errorRow->setVisible(error != errors.constEnd());
        if (error != errors.constEnd())
            row->error->setText(*error);

        const auto running = progress.constFind(name);
        const bool downloading = running != progress.constEnd();
        const bool installed = !downloading && row->model.isInstalled();
        const bool inUse = installed && row->model.isInUse(config);
        row->progressBox->setVisible(downloading);
        if (downloading) {
            row->bar->setValue(int(qBound(0.0, *running, 1.0) * 1000));
            row->percent->setText(percentText(*running));
        }
        row->timing->setText(installed ? timingText(measured, name) : QString());
        row->timing->setVisible(!row->timing->text().isEmpty());
        row->download->setVisible(!downloading && !installed);
        row->inUse->setVisible(inUse);
        row->use->setVisible(installed && !inUse);
        row->remove->setVisible(installed && !inUse);
    }

    for (int i = 0; i < m_customLayout->count(); ++i) {
        QWidget* row = m_customLayout->itemAt(i)->widget();
        if (!row)
            continue;
        const QString name = row->objectName().mid(int(qstrlen("custom:")));
        const bool inUse = WhisperModel::isInUse(name, config);
        row->findChild<QWidget*>(QStringLiteral("inUse"))->setVisible(inUse);
        row->findChild<QWidget*>(QStringLiteral("use"))->setVisible(!inUse);
        row->findChild<QWidget*>(QStringLiteral("delete"))->setVisible(!inUse);
        auto* timing = row->findChild<QLabel*>(QStringLiteral("timing"));
        timing->setText(timingText(measured, name));
        timing->setVisible(!timing->text().isEmpty());
    }
    showAdvice(config, measured);
}

void ModelPage::showAdvice(const Config& config, const QMap<QString, qint64>& measuredMs)
{
    const QString current = QFileInfo(config.modelPath).fileName();
    const ModelTimings::Suggestion suggestion = ModelTimings::suggest(current, config.language, measuredMs);
    const WhisperModel* model = WhisperModel::find(current);
    const QString title = model ? model->title : current;
    const QString took = ModelTimings::secondsLabel(measuredMs.value(current));
    QString text;
    switch (suggestion.advice) {
    case ModelTimings::Advice::none:
        break;
    case ModelTimings::Advice::faster:
        text = tr("%1 takes %2 for 5 s of speech on this computer: %3 is faster.")
                   .arg(title, took, suggestion.model->title);
        break;
    case ModelTimings::Advice::moreAccurate:
        text = tr("%1 takes only %2 for 5 s of speech on this computer: %3 is more accurate and should still be quick.")
                   .arg(title, took, suggestion.model->title);
        break;
    }
    m_advice->setText(text);
    m_advice->setVisible(!text.isEmpty());
}

QString ModelPage::percentText(double fraction) { return QString::number(qint64(fraction * 100.0)) + QLatin1Char('%'); }

}  // namespace sayvane
