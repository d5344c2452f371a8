#pragma once

// A WhisperEngine running the whisper-server stand-in, in a temporary home,
// for the transcription benchmarks.
#include "config/ConfigStore.h"
#include "transcription/WhisperEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace sayvane::bench {

// Points HOME and the XDG folders at `home`; call before the application object.
inline void useHome(const QTemporaryDir& home)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + "/.local/state").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
}

class StandInEngine {
public:
    // Launches the stand-in on a free port and waits until it is ready;
    // false (with a line on stderr) when it does not become ready.
    bool start(const QString& home)
    {
        const QString model = home + "/model.bin";
        QFile(model).open(QIODevice::WriteOnly);
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const int port = probe.serverPort();
        probe.close();

        m_store = std::make_unique<ConfigStore>();
        Config c = m_store->config();
        c.modelPath = model;
        c.whisperServerPath = SAYVANE_STANDIN_PATH;
        c.serverPort = port;
        m_store->setConfig(c);
        m_engine = std::make_unique<WhisperEngine>(*m_store);
        m_engine->start();
        QElapsedTimer wait;
        wait.start();
        while (m_engine->state().kind() != WhisperEngine::State::Kind::ready && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (m_engine->state().kind() == WhisperEngine::State::Kind::ready)
            return true;
        std::fprintf(stderr, "stand-in did not become ready: %s\n", qPrintable(m_engine->state().displayText()));
        return false;
    }

    WhisperEngine& engine() { return *m_engine; }

private:
    std::unique_ptr<ConfigStore> m_store;
    std::unique_ptr<WhisperEngine> m_engine;
};

// `seconds` of a steady tone at 16 kHz.
inline std::vector<float> tone(int seconds)
{
    std::vector<float> samples(static_cast<size_t>(seconds) * 16000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
    return samples;
}

}  // namespace sayvane::bench
