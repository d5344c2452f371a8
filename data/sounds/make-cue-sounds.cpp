// Writes the three short cue sounds Sayvane plays around a recording:
//   pop.wav     a recording has started   (a short rising "bloop")
//   tink.wav    a recording has finished  (a bright, quickly fading tick)
//   bottle.wav  a recording was cancelled (a soft, low, hollow tone)
//
// Usage: make-cue-sounds OUTPUT_DIR
//
// The sounds are synthesised from sine partials with smooth envelopes, so the
// output is the same on every build and every file starts and ends at silence
// (no click at either end). They are 16-bit mono PCM at 48 kHz and peak well
// below full scale: a cue should be noticed, not heard across the room.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// A raised-cosine ramp from 0 to 1 over [0, length].
double ramp(double t, double length)
{
    if (t <= 0.0)
        return 0.0;
    if (t >= length)
        return 1.0;
    return 0.5 - 0.5 * std::cos(kPi * t / length);
}

// Fades in over `attack`, out over `release` ending exactly at `duration`;
// multiplied with the sound's own decay.
double edges(double t, double duration, double attack, double release)
{
    return ramp(t, attack) * ramp(duration - t, release);
}

struct Cue {
    const char* file;
    double seconds;
    // The sample value at time t (seconds), nominally within -1..1.
    std::function<double(double)> sample;
};

// A bubble-like pop: a sine whose pitch glides up from 420 Hz to 880 Hz,
// decaying quickly.
double pop(double t)
{
    constexpr double duration = 0.09;
    constexpr double f0 = 420.0, f1 = 880.0, glide = 0.035;
    // Phase of a frequency that moves exponentially from f0 towards f1.
    const double k = std::log(f1 / f0) / glide;
    const double tg = std::min(t, glide);
    double phase = f0 * (std::exp(k * tg) - 1.0) / k;
    if (t > glide)
        phase += f1 * (t - glide);
    const double tone = std::sin(2.0 * kPi * phase) + 0.15 * std::sin(4.0 * kPi * phase);
    return 0.30 * tone * std::exp(-t / 0.03) * edges(t, duration, 0.003, 0.02);
}

// A bright tick: two inharmonic partials, as a small bell struck lightly.
double tink(double t)
{
    constexpr double duration = 0.11;
    const double tone = std::sin(2.0 * kPi * 2637.0 * t) * std::exp(-t / 0.028)
        + 0.45 * std::sin(2.0 * kPi * 3951.0 * t) * std::exp(-t / 0.016)
        + 0.25 * std::sin(2.0 * kPi * 5274.0 * t) * std::exp(-t / 0.01);
    return 0.18 * tone * edges(t, duration, 0.0025, 0.03);
}

// A soft, low, hollow tone that sinks a little, like blowing over a bottle.
double bottle(double t)
{
    constexpr double duration = 0.16;
    // The pitch glides from 330 Hz down to 280 Hz; this is its integrated phase.
    const double phase = 330.0 * t - 25.0 * t * t / duration;
    // A weak third harmonic gives the hollow, woody colour.
    const double tone = std::sin(2.0 * kPi * phase) + 0.25 * std::sin(6.0 * kPi * phase);
    return 0.28 * tone * std::exp(-t / 0.08) * edges(t, duration, 0.012, 0.05);
}

void put16(std::vector<unsigned char>& out, std::uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xff));
}

void putTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, kSampleRate);
    put32(out, kSampleRate * 2);
    put16(out, 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (std::int16_t s : samples)
        put16(out, static_cast<std::uint16_t>(s));

    // Write next to the target and rename, so a reader never sees half a file.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            return false;
        file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        if (!file)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::vector<std::int16_t> render(const Cue& cue)
{
    const int count = static_cast<int>(std::lround(cue.seconds * kSampleRate));
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The last sample lands exactly on the end of the fade-out.
        const double t = cue.seconds * i / (count - 1);
        const double v = std::clamp(cue.sample(t), -1.0, 1.0);
        samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v * 32767.0));
    }
    return samples;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const Cue cues[] = {
        {"pop.wav", 0.09, pop},
        {"tink.wav", 0.11, tink},
        {"bottle.wav", 0.16, bottle},
    };
    for (const Cue& cue : cues) {
        const std::string path = dir + "/" + cue.file;
        if (!writeWav(path, render(cue))) {
            std::fprintf(stderr, "make-cue-sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
