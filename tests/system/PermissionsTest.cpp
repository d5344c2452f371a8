// The microphone side of Permissions: always authorized here, and a request
// answers on a later turn of the event loop.
#include "system/Permissions.h"

#include "support/TestHome.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

using namespace sayvane;

TEST(Permissions, MicrophoneIsAuthorizedAndARequestAnswersLaterOnTheMainThread)
{
    EXPECT_EQ(Permissions::microphoneStatus(), Permissions::MicrophoneStatus::authorized);
    int answers = 0;
    bool answer = false;
    Permissions::requestMicrophoneAccess(nullptr, [&](bool granted) {
        ++answers;
        answer = granted;
    });
    EXPECT_EQ(answers, 0);
    ASSERT_TRUE(test::waitUntil([&] { return answers == 1; }, 1000));
    EXPECT_TRUE(answer);

    auto context = std::make_unique<QObject>();
    Permissions::requestMicrophoneAccess(context.get(), [&](bool) { ++answers; });
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1);
}
