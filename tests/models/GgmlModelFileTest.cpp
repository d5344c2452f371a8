#include "models/GgmlModelFile.h"

#include "GgmlModelBytes.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

const QString kCut = QStringLiteral("The model file ends inside its data: the download was cut short.");

TEST(GgmlModelFile, AWholeModelPassesAndEveryKindOfDamageIsNamed)
{
    const QByteArray whole = ggmlModelBytes();
    // The last tensor's record: three words, two extents, its name "tensor.49", four floats.
    const qsizetype lastRecord = 12 + 8 + 9 + 16;
    const qsizetype lastTensorData = whole.size() - 16;
    QByteArray otherType = whole;
    otherType[whole.size() - lastRecord + 8] = '\x20';  // type 32, not one models use
    QByteArray hugeLayers = whole;
    hugeLayers[4 + 4 * 4 + 3] = '\x7f';  // the top byte of the encoder's layer count

    struct Case {
        const char* what;
        QByteArray bytes;
        QString problem;
    };
    const QList<Case> cases{
        {"whole", whole, {}},
        {"whole, three and two layers", ggmlModelBytes(3, 2), {}},
        {"cut inside the last tensor's data", whole.left(lastTensorData + 5), kCut},
        {"cut inside a tensor's header", whole.left(lastTensorData - 10), kCut},
        {"cut inside the vocabulary", whole.left(4 + 44 + 8 + 24 + 6), kCut},
        {"cut after the magic", whole.left(6), kCut},
        {"cut at a tensor's end", whole.left(whole.size() - lastRecord),
         QStringLiteral("The model file ends after 49 of its 50 parts: the download was cut short.")},
        {"one tensor too many", whole + whole.right(lastRecord),
         QStringLiteral("The model holds more data than its header describes.")},
        {"a few bytes beyond the end", whole + "xyz", kCut},
        {"not a model", QByteArray("GGUF") + whole.mid(4), QStringLiteral("The file is not a whisper model.")},
        {"absurd layer count", hugeLayers, QStringLiteral("The model's header is damaged.")},
        {"a tensor type it cannot size", otherType,
         QStringLiteral("The model holds data of a kind Sayvane cannot check.")},
        {"the header alone (a test model)", whole.left(4 + 44 + 8 + 24 + 4 + 4 + 1 + 4 + 2 + 4),
         QStringLiteral("The model file ends after 0 of its 50 parts: the download was cut short.")},
    };
    const QString path = TestHome::current()->path() + QStringLiteral("/model.bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(path, c.bytes));
        EXPECT_EQ(GgmlModelFile::problem(path).toStdString(), c.problem.toStdString());
    }
    EXPECT_FALSE(GgmlModelFile::problem(path + QStringLiteral(".missing")).isEmpty());
}

TEST(GgmlModelFile, CountsTheTensorsOfEachStockSize)
{
    // tiny, base, small, medium, large (the turbo model keeps four decoder layers).
    EXPECT_EQ(GgmlModelFile::expectedTensors(4, 4), 167);
    EXPECT_EQ(GgmlModelFile::expectedTensors(6, 6), 245);
    EXPECT_EQ(GgmlModelFile::expectedTensors(12, 12), 479);
    EXPECT_EQ(GgmlModelFile::expectedTensors(32, 32), 1259);
    EXPECT_EQ(GgmlModelFile::expectedTensors(32, 4), 587);
}

}  // namespace
}  // namespace sayvane::test
