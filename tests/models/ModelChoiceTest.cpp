// The first model for this computer: by GPU, physical cores and language.
#include "models/ModelChoice.h"

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

TEST(ModelChoice, FirstModelByGpuCoresAndLanguage)
{
    struct Case {
        bool gpu;
        int cores;
        const char* language;
        const char* expected;
    };
    const Case cases[] = {
        {true, 2, "en", "ggml-large-v3-turbo-q5_0.bin"},
        {true, 16, "de", "ggml-large-v3-turbo-q5_0.bin"},
        {false, 8, "en", "ggml-small.en.bin"},
        {false, 6, "en", "ggml-small.en.bin"},
        {false, 5, "en", "ggml-base.en.bin"},
        {false, 2, "en", "ggml-base.en.bin"},
        // English-only models only for English: not for another language, nor for detection.
        {false, 2, "fr", "ggml-small.bin"},
        {false, 8, "auto", "ggml-small.bin"},
        {false, 8, "en-GB", "ggml-small.bin"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModelChoice::firstModel(c.gpu, c.cores, c.language).fileName, c.expected)
            << c.gpu << " " << c.cores << " " << c.language;
    }
}

}  // namespace
}  // namespace sayvane::test
