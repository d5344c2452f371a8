// Clipboard data through pipes on the main thread: whole transfers however
// the other side splits them, and deadlines, size limits and a reader that
// goes away ending a transfer early, never waiting and never killing the
// program with SIGPIPE.
#include "system/wayland/PipeTransfer.h"

#include "core/Clock.h"
#include "core/ManualClock.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace sayvane {
namespace {

using namespace std::chrono_literals;
using wayland::PipeTransfer;

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    void closeWrite()
    {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
    void closeRead()
    {
        if (read >= 0)
            ::close(read);
        read = -1;
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
};

struct Result {
    std::optional<bool> complete;
    PipeTransfer::End end = PipeTransfer::End::cutShort;
    QByteArray data;
};

TEST(PipeTransfer, ReadsToTheEndHoweverTheWriterSplitsIt)
{
    Pipe pipe;
    Result result;
    PipeTransfer::read(
        pipe.read, 1 << 20, 1000ms, Clock::system(),
        [&](PipeTransfer::End end, QByteArray data) {
            result.end = end;
            result.complete = end == PipeTransfer::End::complete;
            result.data = std::move(data);
        },
        nullptr);
    pipe.read = -1;  // the transfer owns it now
    for (const char* piece : {"<b>bold", "</b> and", " more"}) {
        ASSERT_EQ(::write(pipe.write, piece, strlen(piece)), ssize_t(strlen(piece)));
        test::waitUntil([] { return false; }, 20);
        EXPECT_FALSE(result.complete.has_value()) << "not before the writer is done";
    }
    pipe.closeWrite();
    ASSERT_TRUE(test::waitUntil([&] { return result.complete.has_value(); }, 2000));
    EXPECT_TRUE(*result.complete);
    EXPECT_EQ(result.data, QByteArray("<b>bold</b> and more"));
}

TEST(PipeTransfer, AReadEndsIncompleteAtItsDeadlineOrPastItsLimit)
{
    struct Case {
        const char* name;
        QByteArray written;
        qint64 limit;
        bool advanceToDeadline;
        PipeTransfer::End end;
    };
    const Case cases[] = {
        {"an owner that never finishes", "partial", 1024, true, PipeTransfer::End::cutShort},
        {"more than the limit", QByteArray(4096, 'x'), 1000, false, PipeTransfer::End::tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Pipe pipe;
        Result result;
        PipeTransfer::read(
            pipe.read, c.limit, 500ms, clock,
            [&](PipeTransfer::End end, QByteArray data) {
                result.end = end;
                result.complete = end == PipeTransfer::End::complete;
                result.data = std::move(data);
            },
            nullptr);
        const int reading = pipe.read;
        pipe.read = -1;
        ASSERT_EQ(::write(pipe.write, c.written.constData(), size_t(c.written.size())), c.written.size());
        test::waitUntil([&] { return result.complete.has_value(); }, 200);
        if (c.advanceToDeadline) {
            EXPECT_FALSE(result.complete.has_value());
            clock.advance(500ms);
        }
        ASSERT_TRUE(result.complete.has_value());
        EXPECT_FALSE(*result.complete);
        EXPECT_EQ(result.end, c.end) << "the reason it ended";
        EXPECT_TRUE(result.data.isEmpty()) << "nothing of a cut transfer is kept";
        EXPECT_EQ(::fcntl(reading, F_GETFD), -1) << "the descriptor is closed";
    }
}

// The deadline is for a writer that falls silent: one that keeps sending
// may go on, but not beyond the longest time it was given.
TEST(PipeTransfer, AWriterThatKeepsSendingMayTakeLongerThanTheDeadline)
{
    for (const bool closesInTime : {true, false}) {
        SCOPED_TRACE(closesInTime ? "done within the longest time" : "still sending at the longest time");
        ManualClock clock;
        Pipe pipe;
        Result result;
        PipeTransfer::read(
            pipe.read, 1 << 20, 500ms, clock,
            [&](PipeTransfer::End end, QByteArray data) {
                result.end = end;
                result.complete = end == PipeTransfer::End::complete;
                result.data = std::move(data);
            },
            nullptr, 1500ms);
        pipe.read = -1;
        for (int piece = 0; piece < 3; ++piece) {
            ASSERT_EQ(::write(pipe.write, "data", 4), 4);
            test::waitUntil([] { return false; }, 30);
            clock.advance(400ms);
        }
        EXPECT_FALSE(result.complete.has_value()) << "1.2 s, never 0.5 s without data";
        ASSERT_EQ(::write(pipe.write, "more", 4), 4);
        test::waitUntil([] { return false; }, 30);
        if (closesInTime)
            pipe.closeWrite();
        else
            clock.advance(400ms);
        ASSERT_TRUE(test::waitUntil([&] { return result.complete.has_value(); }, 2000));
        EXPECT_EQ(result.end, closesInTime ? PipeTransfer::End::complete : PipeTransfer::End::cutShort);
        EXPECT_EQ(result.data, closesInTime ? QByteArray("datadatadatamore") : QByteArray());
    }
}

TEST(PipeTransfer, WritesMoreThanAPipeHoldsAsTheReaderTakesIt)
{
    Pipe pipe;
    const QByteArray image(3 * 1024 * 1024, '\x7f');
    std::optional<bool> complete;
    PipeTransfer::write(
        pipe.write, image, 5000ms, Clock::system(), [&](bool done) { complete = done; }, nullptr);
    pipe.write = -1;
    QByteArray received;
    ::fcntl(pipe.read, F_SETFL, O_NONBLOCK);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            char buffer[65536];
            ssize_t got;
            while ((got = ::read(pipe.read, buffer, sizeof buffer)) > 0)
                received.append(buffer, got);
            return got == 0;
        },
        5000));
    EXPECT_EQ(complete, true);
    EXPECT_EQ(received.size(), image.size());
    EXPECT_EQ(received, image);
}

TEST(PipeTransfer, AReaderThatGoesAwayEndsTheWriteWithoutSigpipe)
{
    Pipe pipe;
    std::optional<bool> complete;
    pipe.closeRead();
    PipeTransfer::write(
        pipe.write, QByteArray(200000, 'y'), 5000ms, Clock::system(), [&](bool done) { complete = done; }, nullptr);
    pipe.write = -1;
    ASSERT_TRUE(test::waitUntil([&] { return complete.has_value(); }, 2000));
    EXPECT_FALSE(*complete);
}

}  // namespace
}  // namespace sayvane
