#include "core/instance_lock.h"
#include "core/reasons.h"
#include "tests/support/held_lock.h"
#include "tests/support/private_mounts.h"
#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

// The lock holder runs in a child process: `lock_holder DIR hold` keeps the
// lock until it is killed, `lock_holder DIR crash` ends without releasing it,
// and `lock_holder DIR start yes|no` is a start that takes the lock and
// answers the question about another computer.

namespace {

enum class LockState {
    None,
    LiveHolderHere,
    DeadHolderHere,
    EmptyLeftBehind,
    EmptyJustCreated,
    Garbage,
    OtherComputer,
    SameNameOtherMachine,
    FolderInItsPlace,
    ReadOnlyFolder,
    ReadOnlyFolderWithDeadHolder,
    ReadOnlyVolume,
};

// The exit status of a start that could not be given its read-only volume.
constexpr int no_read_only_volume = 78;

// The lock file a computer named "santiye-ofisi" leaves: QLockFile's lines
// (process id, program, host name) with a machine id that is not this one's.
const QByteArray other_computer_lock = "4242\ntarvelo\nsantiye-ofisi\n0123456789abcdef0123456789abcdef\n\n";

// The lock another computer of this one's name leaves (two PCs on a share,
// a reinstalled system): this host name, another machine id.
QByteArray same_name_other_machine_lock()
{
    return "4242\ntarvelo\n" + QSysInfo::machineHostName().toUtf8() + "\n0123456789abcdef0123456789abcdef\n\n";
}

const QFileDevice::Permissions open_folder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
const QFileDevice::Permissions read_only_folder = open_folder & ~QFileDevice::Permissions(QFileDevice::WriteOwner);

// Bounds for a helper's start and end: generous, since under Wine on a busy
// machine a process takes seconds to start.
constexpr int helper_ms = 30000;

// Whether the helper has ended, or ends within the bound. On Windows a wait
// for its output may already have seen the end of a helper that ends right
// after writing, and a wait for its end then says false.
bool ended(QProcess &process) { return process.state() == QProcess::NotRunning || process.waitForFinished(helper_ms); }

bool start_holder(QProcess &holder, const QString &dir, const QString &mode)
{
    holder.start(QStringLiteral(LOCK_HOLDER), {dir, mode});
    if (!holder.waitForStarted(helper_ms))
        return false;
    // A helper that ends right after its line may have ended by the time of
    // the wait, which then says false with the line already read.
    QByteArray output;
    while (!output.contains('\n')) {
        const bool more = holder.waitForReadyRead(helper_ms);
        output += holder.readAll();
        if (!more)
            break;
    }
    return output.startsWith("locked");
}

// The facts a start printed, or the reason it could not run.
struct Start {
    QStringList facts;
    QString failure;
};

// `read_only_volume`: the start sees the data folder as a volume mounted
// read-only.
Start run_start(const QString &dir, bool answer, bool without_privileges, bool read_only_volume = false)
{
    Start run;
    QString program = QStringLiteral(LOCK_HOLDER);
    QProcess start;
#ifdef Q_OS_LINUX
    const QByteArray volume = QFile::encodeName(dir);
    if (read_only_volume)
        start.setChildProcessModifier([&volume] {
            if (!mount_read_only(volume.constData()))
                _exit(no_read_only_volume);
        });
#else
    if (read_only_volume) {
        run.failure = QStringLiteral("no read-only volume here");
        return run;
    }
#endif
#ifdef Q_OS_UNIX
    std::unique_ptr<ProgramForEveryone> copy;
    if (without_privileges) {
        copy = std::make_unique<ProgramForEveryone>(program);
        if (copy->path().isEmpty()) {
            run.failure = copy->error();
            return run;
        }
        program = copy->path();
        start.setChildProcessModifier([] {
            if (!drop_to_nobody())
                _exit(cannot_drop_privileges);
        });
    }
#else
    Q_UNUSED(without_privileges);
#endif
    start.start(program, {dir, QStringLiteral("start"), answer ? QStringLiteral("yes") : QStringLiteral("no")});
    if (!start.waitForStarted(10000)) {
        run.failure = QStringLiteral("the start could not begin: %1").arg(start.errorString());
        return run;
    }
    if (!start.waitForFinished(30000)) {
        start.kill();
        start.waitForFinished(5000);
        run.failure = QStringLiteral("the start did not end");
        return run;
    }
    if (read_only_volume && start.exitStatus() == QProcess::NormalExit && start.exitCode() == no_read_only_volume) {
        run.failure = QStringLiteral("skip");
        return run;
    }
    if (start.exitStatus() != QProcess::NormalExit || start.exitCode() != 0) {
        run.failure = QStringLiteral("the start ended with status %1: %2")
                          .arg(start.exitCode())
                          .arg(QString::fromLocal8Bit(start.readAllStandardError()));
        return run;
    }
    // The helper's lines end in CR LF on Windows.
    run.facts = QString::fromUtf8(start.readAllStandardOutput())
                    .remove(QLatin1Char('\r'))
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

} // namespace

Q_DECLARE_METATYPE(LockState)

class TestInstanceLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void start_by_lock_file_state_data();
    void start_by_lock_file_state();
    void second_instance_is_refused_while_the_first_runs();
    void lock_of_a_crashed_run_is_taken_over();
    void lock_naming_this_process_is_taken_over();
    void released_lock_can_be_taken_again();
    void run_lock_is_taken_again_when_removed_data();
    void run_lock_is_taken_again_when_removed();
    void run_lock_taken_by_another_instance_refuses();
};

void TestInstanceLock::start_by_lock_file_state_data()
{
    QTest::addColumn<LockState>("state");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("expected");

    const QStringList locked = {QStringLiteral("outcome Locked"), QStringLiteral("holds its lock")};
    const QString unwritable = QStringLiteral("outcome Unwritable");
    const QString access_denied = QStringLiteral("reason ") + reason_text(FileReason::AccessDenied);

    QTest::newRow("no lock file") << LockState::None << false << locked;
    QTest::newRow("live holder here") << LockState::LiveHolderHere << true
                                      << QStringList{QStringLiteral("outcome AlreadyRunning")};
    QTest::newRow("dead holder here") << LockState::DeadHolderHere << false << locked;
    QTest::newRow("empty, left by a power cut") << LockState::EmptyLeftBehind << false << locked;
    QTest::newRow("empty, created this second") << LockState::EmptyJustCreated << false << locked;
    QTest::newRow("garbage") << LockState::Garbage << false << locked;
    QTest::newRow("other computer, open anyway")
        << LockState::OtherComputer << true << QStringList{QStringLiteral("asked santiye-ofisi")} + locked;
    QTest::newRow("other computer, exit")
        << LockState::OtherComputer << false
        << QStringList{QStringLiteral("asked santiye-ofisi"), QStringLiteral("outcome Declined")};
    QTest::newRow("same host name, other machine id, open anyway")
        << LockState::SameNameOtherMachine << true
        << QStringList{QStringLiteral("asked ") + QSysInfo::machineHostName()} + locked;
    QTest::newRow("same host name, other machine id, exit")
        << LockState::SameNameOtherMachine << false
        << QStringList{QStringLiteral("asked ") + QSysInfo::machineHostName(), QStringLiteral("outcome Declined")};
    QTest::newRow("a folder in its place")
        << LockState::FolderInItsPlace << false
        << QStringList{QStringLiteral("outcome LockUnusable"),
                       QStringLiteral("reason ") + reason_text(FileReason::FolderNotFile)};
    QTest::newRow("read-only folder") << LockState::ReadOnlyFolder << false << QStringList{unwritable, access_denied};
    QTest::newRow("read-only folder, dead holder's lock")
        << LockState::ReadOnlyFolderWithDeadHolder << false << QStringList{unwritable, access_denied};
#ifdef Q_OS_LINUX
    // The volume is the reason, not a permission.
    QTest::newRow("read-only volume") << LockState::ReadOnlyVolume << false
                                      << QStringList{unwritable,
                                                     QStringLiteral("reason ")
                                                         + reason_text(FileReason::ReadOnlyFileSystem)};
#endif
}

void TestInstanceLock::start_by_lock_file_state()
{
    QFETCH(LockState, state);
    QFETCH(bool, answer);
    QFETCH(QStringList, expected);

    // Open to everyone on the way: the read-only rows start as "nobody"
    // when the tests run as the superuser.
    QTemporaryDir root(temp_folder_open_to_everyone() + QStringLiteral("/tarvelo-lock-XXXXXX"));
    QVERIFY(root.isValid());
    QVERIFY(QFile::setPermissions(root.path(), open_folder));
    const QString dir = root.filePath(QStringLiteral("Tarvelo"));
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(QFile::setPermissions(dir, open_folder));
    const QString lock = lock_file_path(dir);

    QProcess holder;
    switch (state) {
    case LockState::None:
    case LockState::ReadOnlyFolder:
    case LockState::ReadOnlyVolume:
        break;
    case LockState::LiveHolderHere:
        QVERIFY(start_holder(holder, dir, QStringLiteral("hold")));
        break;
    case LockState::DeadHolderHere:
    case LockState::ReadOnlyFolderWithDeadHolder:
        QVERIFY(start_holder(holder, dir, QStringLiteral("crash")));
        QVERIFY(ended(holder));
        break;
    case LockState::EmptyLeftBehind:
        write_bytes(lock, QByteArray());
        set_modification_time(lock, QDateTime::currentDateTime().addSecs(-3600));
        break;
    case LockState::EmptyJustCreated:
        write_bytes(lock, QByteArray());
        break;
    case LockState::Garbage:
        write_bytes(lock, QByteArray("\x13\x37 not a lock \xFF\n\n\n", 17));
        set_modification_time(lock, QDateTime::currentDateTime().addSecs(-60));
        break;
    case LockState::OtherComputer:
        write_bytes(lock, other_computer_lock);
        break;
    case LockState::SameNameOtherMachine:
        if (QSysInfo::machineUniqueId().isEmpty())
            QSKIP("this system gives no machine id");
        write_bytes(lock, same_name_other_machine_lock());
        break;
    case LockState::FolderInItsPlace:
        QVERIFY(QDir().mkpath(lock));
        break;
    }
    const bool read_only = state == LockState::ReadOnlyFolder || state == LockState::ReadOnlyFolderWithDeadHolder;
#ifdef Q_OS_UNIX
    const bool without_privileges = read_only && running_as_root();
#else
    const bool without_privileges = false;
    if (read_only)
        QSKIP("read-only folders by POSIX permissions");
#endif
    const QByteArray lock_before = bytes_of(lock);
    if (read_only)
        QVERIFY(QFile::setPermissions(dir, read_only_folder));

    const Start start = run_start(dir, answer, without_privileges, state == LockState::ReadOnlyVolume);
    QFile::setPermissions(dir, open_folder);
    if (holder.state() != QProcess::NotRunning) {
        holder.kill();
        holder.waitForFinished(helper_ms);
    }
    if (start.failure == QLatin1String("skip"))
        QSKIP("no mount namespace for the start");
    QVERIFY2(start.failure.isEmpty(), qPrintable(start.failure));
    QCOMPARE(start.facts, expected);

    // A start that does not open leaves the lock file as it found it; one
    // that opened has released its lock on ending.
    if (state == LockState::FolderInItsPlace)
        QVERIFY(QFileInfo(lock).isDir());
    else if (state == LockState::LiveHolderHere || read_only || state == LockState::ReadOnlyVolume
             || expected.contains(QStringLiteral("outcome Declined")))
        QCOMPARE(bytes_of(lock), lock_before);
    else
        QVERIFY(!QFileInfo::exists(lock));
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QFileInfo::exists(lock) ? QStringList{QStringLiteral(".tarvelo.lock")} : QStringList{});
}

void TestInstanceLock::second_instance_is_refused_while_the_first_runs()
{
    QTemporaryDir dir;
    QProcess holder;
    QVERIFY(start_holder(holder, dir.path(), "hold"));
    bool asked = false;
    const DataFolderLock second = lock_data_folder(dir.path(), [&asked](const QString &) { return asked = true; });
    QCOMPARE(second.outcome, DataFolderLock::Outcome::AlreadyRunning);
    QVERIFY(!second.lock);
    QVERIFY(!asked);
    holder.kill();
    holder.waitForFinished(helper_ms);
}

void TestInstanceLock::lock_of_a_crashed_run_is_taken_over()
{
    QTemporaryDir dir;
    QProcess holder;
    QVERIFY(start_holder(holder, dir.path(), "crash"));
    QVERIFY(ended(holder));
    QVERIFY(QFileInfo::exists(lock_file_path(dir.path())));
    const DataFolderLock start = lock_data_folder(dir.path(), [](const QString &) { return false; });
    QCOMPARE(start.outcome, DataFolderLock::Outcome::Locked);
    QVERIFY(start.lock && start.lock->isLocked());
}

// An earlier run's lock whose process id the system has given to this
// process: QLockFile finds that process alive and running this program.
void TestInstanceLock::lock_naming_this_process_is_taken_over()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = lock_file_path(dir.path());
    const QString earlier = dir.filePath(QStringLiteral("earlier.lock"));
    {
        QLockFile own(earlier);
        QVERIFY(own.tryLock(0));
        write_bytes(path, bytes_of(earlier));
    }
    QLockFile check(path);
    QVERIFY(!check.tryLock(0)); // what QLockFile alone would make of it

    bool asked = false;
    const DataFolderLock start = lock_data_folder(dir.path(), [&asked](const QString &) { return asked = true; });
    QCOMPARE(start.outcome, DataFolderLock::Outcome::Locked);
    QVERIFY(start.lock && start.lock->isLocked());
    QVERIFY(!asked);
}

void TestInstanceLock::released_lock_can_be_taken_again()
{
    QTemporaryDir dir;
    const auto never = [](const QString &) { return false; };
    {
        const DataFolderLock first = lock_data_folder(dir.path(), never);
        QCOMPARE(first.outcome, DataFolderLock::Outcome::Locked);
        QCOMPARE(lock_data_folder(dir.path(), never).outcome, DataFolderLock::Outcome::AlreadyRunning);
    }
    QCOMPARE(lock_data_folder(dir.path(), never).outcome, DataFolderLock::Outcome::Locked);
}

void TestInstanceLock::run_lock_is_taken_again_when_removed_data()
{
    QTest::addColumn<bool>("whole_folder");
    QTest::newRow("lock file removed") << false;
    QTest::newRow("data folder removed") << true;
}

void TestInstanceLock::run_lock_is_taken_again_when_removed()
{
    QFETCH(bool, whole_folder);
    QTemporaryDir root;
    const QString dir = root.filePath(QStringLiteral("Tarvelo"));
    QVERIFY(QDir().mkpath(dir));
    const auto never = [](const QString &) { return false; };
    DataFolderLock first = lock_data_folder(dir, never);
    QCOMPARE(first.outcome, DataFolderLock::Outcome::Locked);
    RunLock run(dir, std::move(first.lock));
    QCOMPARE(run.check().state, RunLock::Check::State::Held);

    const bool removed = whole_folder ? QDir(dir).removeRecursively() : QFile::remove(lock_file_path(dir));
    QCOMPARE(removed, held_lock_can_be_removed);
    if (!removed) {
        // The lock and its folder stand: the run holds them still.
        QVERIFY(QFileInfo::exists(lock_file_path(dir)));
        QCOMPARE(run.check().state, RunLock::Check::State::Held);
        QCOMPARE(lock_data_folder(dir, never).outcome, DataFolderLock::Outcome::AlreadyRunning);
        return;
    }
    // Meanwhile a second start would open on the same folder.
    QCOMPARE(run.check().state, RunLock::Check::State::Retaken);
    QVERIFY(QFileInfo(dir).isDir());
    QCOMPARE(lock_data_folder(dir, never).outcome, DataFolderLock::Outcome::AlreadyRunning);
    QCOMPARE(run.check().state, RunLock::Check::State::Held);
}

void TestInstanceLock::run_lock_taken_by_another_instance_refuses()
{
    QTemporaryDir dir;
    const auto never = [](const QString &) { return false; };
    DataFolderLock first = lock_data_folder(dir.path(), never);
    QCOMPARE(first.outcome, DataFolderLock::Outcome::Locked);
    QProcess holder;
    QByteArray theirs;
    {
        RunLock run(dir.path(), std::move(first.lock));
        const QByteArray ours = bytes_of(lock_file_path(dir.path()));
        if (!held_lock_can_be_removed) {
            // No other instance can take a lock whose file stays.
            QVERIFY(!QFile::remove(lock_file_path(dir.path())));
            QVERIFY(!start_holder(holder, dir.path(), QStringLiteral("hold")));
            QVERIFY(ended(holder));
            QCOMPARE(run.check().state, RunLock::Check::State::Held);
            QCOMPARE(bytes_of(lock_file_path(dir.path())), ours);
            return;
        }
        QVERIFY(QFile::remove(lock_file_path(dir.path())));
        QVERIFY(start_holder(holder, dir.path(), QStringLiteral("hold")));
        theirs = bytes_of(lock_file_path(dir.path()));
        const RunLock::Check check = run.check();
        QCOMPARE(check.state, RunLock::Check::State::HeldByAnother);
        QVERIFY(!check.holder.isEmpty());
        QCOMPARE(bytes_of(lock_file_path(dir.path())), theirs);
    }
    // This run's end leaves the other instance's lock in place.
    QCOMPARE(bytes_of(lock_file_path(dir.path())), theirs);
    holder.kill();
    holder.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "test_instance_lock.moc"
