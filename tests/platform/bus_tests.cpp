// Tests of the message bus, with real sockets and processes.
#include "platform/bus.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

using platform::MessageBus;
using platform::TMsg;

namespace {

// A fresh bus folder per test; child processes find it through VYX_BUS_DIR.
class BusTest : public ::testing::Test {
protected:
    // FTemp is declared before FBusDir and FBus, so the folder exists before its path is taken and
    // before the bus is built on it. The tool and listener processes started by a test inherit
    // VYX_BUS_DIR, so they use the same bus.
    BusTest() : FBusDir(FTemp.FilePath(QStringLiteral("bus"))), FBus(FBusDir) {
        qputenv("VYX_BUS_DIR", FBusDir.toUtf8());
        QString error;
        EXPECT_TRUE(FBus.Ready(error)) << error.toStdString();
    }

    // Runs tavl-msg to its end; returns its exit code and standard output.
    static int RunTavlMsg(const QStringList& args, QString* out = nullptr) {
        QProcess p;
        p.start(QStringLiteral(TAVL_MSG_EXE), args);
        // Waits up to 20 s; a process that crashed or was killed is reported as −1 instead of an
        // exit code.
        p.waitForFinished(20000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Starts a listener process and waits until its window is on the bus.
    std::unique_ptr<QProcess> StartListener(const QString& caption, int count, qint64& handle) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(TAVL_BUS_LISTENER_EXE),
                 {QStringLiteral("TListenerClass"), caption, QString::number(count)});
        handle = 0;
        // The handle stays 0 when no "ready " line arrives within 20 s, so callers check for 0
        // before using it.
        if (p->waitForReadyRead(20000)) {
            const QByteArray line = p->readLine().trimmed();
            if (line.startsWith("ready "))
                handle = line.mid(6).toLongLong();
        }
        return p;
    }

    // Pumps the event loop until the condition holds or 10 s pass.
    template <typename Pred> static bool WaitFor(Pred pred) {
        QDeadlineTimer deadline(10000);
        while (!pred() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The condition is checked once more after the deadline, so one met at the last moment
        // still counts.
        return pred();
    }

    // A window of class "TWin" on the test's bus that keeps the messages it receives.
    struct CollectingWindow {
        // Receiver is declared before Window, so it is built first and its address is valid when
        // the window takes it.
        explicit CollectingWindow(MessageBus& bus)
            : Window(bus, QStringLiteral("TWin"), &Receiver) {
            QObject::connect(&Receiver, &platform::MessageReceiver::MessageReceived,
                             [this](const TMsg& msg) { Got.append(msg); });
        }
        platform::MessageReceiver Receiver;
        platform::BusWindow Window;
        QList<TMsg> Got;
    };

    TempFolder FTemp;
    QString FBusDir;
    MessageBus FBus;
};

TEST_F(BusTest, RegisteredIdsAreSharedAcrossProcessesAndIgnoreLetterCase) {
    QString error;
    const quint32 restore =
        FBus.RegisterMessage(QStringLiteral("VYX_TAVL_Launch_Pgm_Restore"), error);
    const quint32 end = FBus.RegisterMessage(QStringLiteral("VYX_TAVL_End_CallHandler_Now"), error);
    // On a fresh bus the first two names get consecutive ids starting at 0xC000.
    EXPECT_EQ(restore, 0xC000u);
    EXPECT_EQ(end, 0xC001u);

    QString out;
    ASSERT_EQ(
        RunTavlMsg({QStringLiteral("register"), QStringLiteral("vyx_tavl_launch_pgm_RESTORE")},
                   &out),
        0);
    // The tool runs in another process and spells the name in other letter cases, yet gets the
    // same id.
    EXPECT_EQ(out, QString::number(restore));
    EXPECT_EQ(FBus.RegisterMessage(QStringLiteral("vyx_tavl_end_callhandler_now"), error), end);
    // Only ASCII letters fold: a name differing in another letter's case is a new name.
    EXPECT_NE(FBus.RegisterMessage(QStringLiteral("VYX_Ä"), error),
              FBus.RegisterMessage(QStringLiteral("VYX_ä"), error));
}

TEST_F(BusTest, ConcurrentRegistrationsGetDistinctIds) {
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < 6; ++i) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(QStringLiteral(TAVL_MSG_EXE),
                                {QStringLiteral("register"), QStringLiteral("Name%1").arg(i)});
    }
    QSet<QString> ids;
    for (auto& p : processes) {
        ASSERT_TRUE(p->waitForFinished(20000));
        ids.insert(QString::fromUtf8(p->readAllStandardOutput()).trimmed());
    }
    // Six distinct ids from six concurrent registrations mean none was given twice.
    EXPECT_EQ(ids.size(), 6);
    QFile atoms(FBusDir + QStringLiteral("/atoms"));
    ASSERT_TRUE(atoms.open(QIODevice::ReadOnly));
    // One line per name in the atoms file shows that no concurrent registration was lost or
    // written twice.
    EXPECT_EQ(atoms.readAll().count('\n'), 6);
}

TEST_F(BusTest, MessagePostedWithTheToolArrivesInTheEventLoopAfterTheHook) {
    platform::MessageReceiver receiver;
    platform::BusWindow window(FBus, QStringLiteral("TJEXCallHandlerMainForm"), &receiver);
    QString error;
    ASSERT_TRUE(window.Open(QStringLiteral("TAVL - MIRN WEB Handler"), error))
        << error.toStdString();

    QStringList seen;
    // The hook sees every message posted in this process; the test records only those for its own
    // receiver.
    auto hook = platform::InstallAppMessageHook([&](QObject* target, const TMsg& msg) {
        if (target == &receiver)
            seen << QStringLiteral("hook %1").arg(msg.Msg);
    });
    QObject::connect(&receiver, &platform::MessageReceiver::MessageReceived, [&](const TMsg& msg) {
        seen << QStringLiteral("handler %1 %2 %3").arg(msg.Msg).arg(msg.WParam).arg(msg.LParam);
    });

    const quint32 id = FBus.RegisterMessage(QStringLiteral("VYX_TAVL_End_CallHandler_Wait"), error);
    // Class and caption are given in other letter cases and must still find the window; an lparam
    // of −9,000,000,000 needs more than 32 bits and must arrive unchanged.
    ASSERT_EQ(RunTavlMsg({QStringLiteral("post"), QStringLiteral("--class"),
                          QStringLiteral("tjexcallhandlermainform"), QStringLiteral("--caption"),
                          QStringLiteral("tavl - mirn web handler"),
                          QStringLiteral("VYX_TAVL_End_CallHandler_Wait"), QStringLiteral("7"),
                          QStringLiteral("-9000000000")}),
              0);
    ASSERT_TRUE(WaitFor([&] { return seen.size() >= 2; }));
    // The order matters: the hook runs before the receiver's handler.
    EXPECT_EQ(seen, QStringList({QStringLiteral("hook %1").arg(id),
                                 QStringLiteral("handler %1 7 -9000000000").arg(id)}));
}

TEST_F(BusTest, PostingToAMissingWindowFailsClearly) {
    QString out;
    // The tool exits with 3 when no window matches the class and caption.
    EXPECT_EQ(RunTavlMsg({QStringLiteral("post"), QStringLiteral("--class"), QStringLiteral("X"),
                          QStringLiteral("--caption"), QStringLiteral("Y"), QStringLiteral("M")}),
              3);
    QString error;
    EXPECT_FALSE(FBus.Post(12345, TMsg{1130, 0, 0}, error));
    // Posting to an unknown handle fails, and the error names the socket file "<handle>.sock" it
    // tried.
    EXPECT_TRUE(error.contains(QStringLiteral("12345.sock"))) << error.toStdString();
}

TEST_F(BusTest, BroadcastReachesTwoListeningProcesses) {
    qint64 first = 0, second = 0;
    auto a = StartListener(QStringLiteral("Reader A"), 1, first);
    auto b = StartListener(QStringLiteral("Reader B"), 1, second);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);

    // Broadcast returns the number of windows reached; each listener prints 0xC005 in decimal as
    // 49157 and quits after its single message with exit code 0.
    EXPECT_EQ(FBus.Broadcast(TMsg{0xC005, 0, 4242}), 2);
    for (auto* p : {a.get(), b.get()}) {
        ASSERT_TRUE(p->waitForFinished(20000));
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_EQ(p->readAllStandardOutput().trimmed(), QByteArray("49157 0 4242"));
    }
    // A window that ends removes its files.
    EXPECT_TRUE(FBus.ListWindows().isEmpty());
}

TEST_F(BusTest, BroadcastRemovesTheFilesOfADeadWindow) {
    qint64 handle = 0;
    auto dead = StartListener(QStringLiteral("Dead"), 1, handle);
    ASSERT_NE(handle, 0);
    // A killed listener gets no chance to remove its files, so they stay behind.
    dead->kill(); // no chance to clean up: socket and .win stay behind
    dead->waitForFinished(20000);
    const QString sock = FBusDir + QStringLiteral("/%1.sock").arg(handle);
    ASSERT_TRUE(QFile::exists(sock));
    // FindWindow does not return the dead window, although its socket file still exists.
    EXPECT_EQ(FBus.FindWindow(QStringLiteral("TListenerClass"), QStringLiteral("Dead")), 0);

    platform::MessageReceiver receiver;
    platform::BusWindow alive(FBus, QStringLiteral("TAlive"), &receiver);
    QString error;
    ASSERT_TRUE(alive.Open(QStringLiteral("Alive"), error));

    // Only the live window counts; the failed delivery to the dead one removes that window's
    // socket and .win files.
    EXPECT_EQ(FBus.Broadcast(TMsg{0xC000, 0, 0}), 1);
    EXPECT_FALSE(QFile::exists(sock));
    EXPECT_FALSE(QFile::exists(FBusDir + QStringLiteral("/%1.win").arg(handle)));
    EXPECT_TRUE(QFile::exists(FBusDir + QStringLiteral("/%1.sock").arg(alive.Handle())));
}

TEST_F(BusTest, FindWindowMatchesClassAndCurrentCaption) {
    platform::MessageReceiver receiver;
    platform::BusWindow window(FBus, QStringLiteral("TJEXCallHandlerMainForm"), &receiver);
    QString error;
    const QString design =
        QStringLiteral("MIRN WEB Handler  (do not change - will be replaced after startup)");
    ASSERT_TRUE(window.Open(design, error));
    const QString cls = QStringLiteral("TJEXCallHandlerMainForm");
    const QString caption = QStringLiteral("TAVL - MIRN WEB Handler");
    // FindWindow matches the caption the window has now, not another one.
    EXPECT_EQ(FBus.FindWindow(cls, caption), 0);
    EXPECT_EQ(FBus.FindWindow(cls, design), window.Handle());

    ASSERT_TRUE(window.SetCaption(caption, error));
    // The class is matched in any letter case, but only together with the caption.
    EXPECT_EQ(FBus.FindWindow(QStringLiteral("tjexcallhandlermainFORM"), caption), window.Handle());
    EXPECT_EQ(FBus.FindWindow(QStringLiteral("TOther"), caption), 0);
    const auto windows = FBus.ListWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0].Caption, caption);

    window.Close();
    EXPECT_EQ(FBus.FindWindow(cls, caption), 0);
    // QDir::System is needed so that socket files are listed as well.
    EXPECT_TRUE(QDir(FBusDir)
                    .entryList({QStringLiteral("*.sock"), QStringLiteral("*.win")},
                               QDir::Files | QDir::System)
                    .isEmpty());
}

TEST_F(BusTest, MalformedAndOverlongLinesAreIgnored) {
    CollectingWindow collecting(FBus);
    platform::BusWindow& window = collecting.Window;
    QList<TMsg>& got = collecting.Got;
    QString error;
    ASSERT_TRUE(window.Open(QStringLiteral("W"), error));

    // Garbage first, then a good line on a second connection.
    {
        QLocalSocket raw;
        raw.connectToServer(FBusDir + QStringLiteral("/%1.sock").arg(window.Handle()));
        ASSERT_TRUE(raw.waitForConnected(5000));
        // Three bad lines: plain text, a non-numeric field and 500 digits; none of them may post a
        // message.
        raw.write("hello world\n49152 x 1\n" + QByteArray(500, '7') + "\n");
        raw.waitForBytesWritten(5000);
        raw.disconnectFromServer();
    }
    // The good message comes on a separate connection, because the raw one is closed after its
    // garbage.
    ASSERT_TRUE(FBus.Post(window.Handle(), TMsg{1131, 1, 2}, error));
    ASSERT_TRUE(WaitFor([&] { return !got.isEmpty(); }));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].Msg, 1131u);
    EXPECT_EQ(got[0].LParam, 2);
}

// A line longer than the limit is dropped whole, never read as pieces, and its sender is cut
// off: a good line behind it on the same connection posts nothing either.
TEST_F(BusTest, AnOverlongLinePostsNothingAndCutsTheSenderOff) {
    CollectingWindow collecting(FBus);
    platform::BusWindow& window = collecting.Window;
    QList<TMsg>& got = collecting.Got;
    QString error;
    ASSERT_TRUE(window.Open(QStringLiteral("W"), error));
    const QByteArray digits(128, '1');
    // The overlong line is sent whole, in pieces, or as 129 digits whose newline comes only with
    // the next write; in each case a good line follows on the same connection and must not arrive.
    const QList<QByteArrayList> cases = {
        {digits + " 49152 7 9\n49152 1 2\n"},
        {digits, " 49152 7 9\n", "49152 1 2\n"},
        {digits + "1", "\n49152 1 2\n"},
    };
    for (const QByteArrayList& writes : cases) {
        SCOPED_TRACE(writes.join('|').right(40).toStdString());
        got.clear();
        QLocalSocket raw;
        raw.connectToServer(FBusDir + QStringLiteral("/%1.sock").arg(window.Handle()));
        ASSERT_TRUE(raw.waitForConnected(5000));
        for (const QByteArray& piece : writes) {
            // Stops writing once the listener has closed the connection.
            if (raw.state() != QLocalSocket::ConnectedState)
                break; // already cut off
            raw.write(piece);
            raw.waitForBytesWritten(5000);
            // The window lives in this process and reads only while events are processed, so
            // pumping here makes each piece arrive as a separate read.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // The listener closes the connection of the sender it cuts off.
        EXPECT_TRUE(WaitFor([&] { return raw.state() == QLocalSocket::UnconnectedState; }));
        ASSERT_TRUE(FBus.Post(window.Handle(), TMsg{1131, 3, 4}, error));
        ASSERT_TRUE(WaitFor([&] { return !got.isEmpty(); }));
        // Extra event processing gives any message sent on the raw connection time to land before
        // the count is checked.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // A single message, the one from Post, shows that the good line behind the overlong one
        // was never posted.
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].Msg, 1131u);
    }
}

// A connection that sends nothing, or only part of a line, is closed after the idle time;
// the window goes on listening.
TEST_F(BusTest, SilentConnectionsAreClosedAfterTheIdleTime) {
    CollectingWindow collecting(FBus);
    platform::BusWindow& window = collecting.Window;
    QList<TMsg>& got = collecting.Got;
    // Set before Open, so the short idle time applies to the connections checked below.
    window.SetIdleTimeout(200);
    QString error;
    ASSERT_TRUE(window.Open(QStringLiteral("W"), error)) << error.toStdString();
    const QString path = FBusDir + QStringLiteral("/%1.sock").arg(window.Handle());
    QLocalSocket silent, partial;
    for (QLocalSocket* socket : {&silent, &partial}) {
        socket->connectToServer(path);
        ASSERT_TRUE(socket->waitForConnected(5000));
    }
    // No newline, so this line never completes.
    partial.write("49152 1");
    ASSERT_TRUE(partial.waitForBytesWritten(5000));
    ASSERT_TRUE(WaitFor([&] {
        return silent.state() == QLocalSocket::UnconnectedState &&
               partial.state() == QLocalSocket::UnconnectedState;
    }));
    // Neither connection posted anything before it was closed.
    EXPECT_TRUE(got.isEmpty());
    ASSERT_TRUE(FBus.Post(window.Handle(), TMsg{1131, 1, 2}, error)) << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got[0].Msg, 1131u);
}

// A window whose process has run out of descriptors (its limit lowered to 32 here) because
// of connections that are held open keeps its socket: a message posted meanwhile still
// arrives, the failure is reported once, and once more when connections can be taken again.
TEST_F(BusTest, AWindowOutOfDescriptorsKeepsListening) {
    QProcess listener;
    // The modifier runs in the child before the listener program starts, giving it a limit of 32
    // descriptors.
    listener.setChildProcessModifier([] {
        const rlimit limit{32, 32};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    listener.start(
        QStringLiteral(TAVL_BUS_LISTENER_EXE),
        {QStringLiteral("TListenerClass"), QStringLiteral("Crowded"), QStringLiteral("100")});
    ASSERT_TRUE(listener.waitForReadyRead(20000));
    const QByteArray ready = listener.readLine().trimmed();
    ASSERT_TRUE(ready.startsWith("ready ")) << ready.toStdString();
    const qint64 handle = ready.mid(6).toLongLong();
    const QString path = FBusDir + QStringLiteral("/%1.sock").arg(handle);

    QString errors;
    const auto failed = [&] {
        errors += QString::fromLocal8Bit(listener.readAllStandardError());
        return errors.contains(QStringLiteral("a connection cannot be taken"));
    };
    std::vector<std::unique_ptr<QLocalSocket>> held;
    // Opens connections until the listener reports the failure on standard error, or until 100 are
    // held.
    while (held.size() < 100 && !failed()) {
        held.push_back(std::make_unique<QLocalSocket>());
        held.back()->connectToServer(path);
        ASSERT_TRUE(held.back()->waitForConnected(5000));
        listener.waitForReadyRead(20);
    }
    ASSERT_TRUE(WaitFor(failed)) << "the listener never ran out of descriptors";
    QString error;
    // A message posted while connections are refused must still reach the listener.
    ASSERT_TRUE(FBus.Post(handle, TMsg{0xC001, 1, 1}, error)) << error.toStdString();
    ASSERT_TRUE(listener.waitForReadyRead(10000));
    EXPECT_EQ(listener.readLine().trimmed(), QByteArray("49153 1 1"));

    // Freed, the connections close as the listener reads their ends; the next message it
    // takes without the reserve reports the recovery.
    held.clear();
    // The socket file stays in place throughout the shortage.
    EXPECT_TRUE(QFile::exists(path));
    const auto recovered = [&] {
        errors += QString::fromLocal8Bit(listener.readAllStandardError());
        return errors.contains(QStringLiteral("connections are taken again"));
    };
    // Posts numbered messages until recovery is reported, giving up after n = 49; each must arrive
    // with its own number in both fields.
    for (qint64 n = 2; n < 50 && !recovered(); ++n) {
        ASSERT_TRUE(FBus.Post(handle, TMsg{0xC001, n, n}, error)) << error.toStdString();
        ASSERT_TRUE(listener.waitForReadyRead(10000));
        EXPECT_EQ(listener.readLine().trimmed(),
                  QByteArray("49153 ") + QByteArray::number(n) + ' ' + QByteArray::number(n));
        listener.waitForReadyRead(200); // time for the report on standard error
    }
    EXPECT_TRUE(recovered());
    listener.kill();
    listener.waitForFinished(10000);
    // Exactly one report of each kind, however many connections were refused.
    EXPECT_EQ(errors.count(QStringLiteral("a connection cannot be taken")), 1)
        << errors.toStdString();
    EXPECT_EQ(errors.count(QStringLiteral("connections are taken again")), 1)
        << errors.toStdString();
}

struct FolderCase {
    const char* name;
    // The permission bits set on the folder with chmod.
    mode_t mode;
    bool accepted;
};

TEST(BusFolder, OnlyAPrivateFolderOfThisUserIsAccepted) {
    const FolderCase cases[] = {
        {"private", 0700, true},
        {"group may read", 0750, false},
        {"others may write", 0703, false},
        {"everyone", 0777, false},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        const QString dir = temp.FilePath(QStringLiteral("bus"));
        ASSERT_TRUE(QDir().mkdir(dir));
        ::chmod(QFile::encodeName(dir).constData(), c.mode);
        QString error;
        EXPECT_EQ(platform::EnsureBusFolder(dir, error), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_TRUE(error.contains(QStringLiteral("refused"))) << error.toStdString();
        }
        // A refused folder refuses every operation of the bus.
        MessageBus bus(dir);
        // RegisterMessage returns 0 on a refused folder.
        EXPECT_EQ(bus.RegisterMessage(QStringLiteral("X"), error) != 0, c.accepted) << c.name;
    }
}

TEST(BusFolder, IsCreatedPrivateAndLinksOrForeignFoldersAreRefused) {
    TempFolder temp;
    const QString dir = temp.FilePath(QStringLiteral("new-bus"));
    QString error;
    ASSERT_TRUE(platform::EnsureBusFolder(dir, error)) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    // Masking with 0777 keeps only the permission bits: a folder that had to be created gets 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const QString link = temp.FilePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(dir, link));
    // A symbolic link is refused even when it points to an accepted folder.
    EXPECT_FALSE(platform::EnsureBusFolder(link, error));

    if (::getuid() == 0) {
        // As root the folder can be handed to another user, which must be refused.
        ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);
        EXPECT_FALSE(platform::EnsureBusFolder(dir, error));
        EXPECT_TRUE(error.contains(QStringLiteral("another user"))) << error.toStdString();
    }
}

TEST(BusFolder, DefaultFollowsTheEnvironment) {
    const QByteArray savedBus = qgetenv("VYX_BUS_DIR");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("VYX_BUS_DIR", "/somewhere/bus");
    EXPECT_EQ(platform::DefaultBusFolder(), QStringLiteral("/somewhere/bus"));
    qunsetenv("VYX_BUS_DIR");
    qputenv("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(platform::DefaultBusFolder(), QStringLiteral("/run/user/1000/vyx-bus"));
    qunsetenv("XDG_RUNTIME_DIR");
    // The order of precedence is VYX_BUS_DIR, then XDG_RUNTIME_DIR with "/vyx-bus" appended, then
    // a folder in /tmp named with the user id.
    EXPECT_EQ(platform::DefaultBusFolder(), QStringLiteral("/tmp/vyx-bus-%1").arg(::getuid()));
    for (const auto& [name, value] :
         {std::pair{"VYX_BUS_DIR", savedBus}, std::pair{"XDG_RUNTIME_DIR", savedRuntime}}) {
        // A saved value that was empty is unset, so a variable that was set but empty before the
        // test ends up unset.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

} // namespace
