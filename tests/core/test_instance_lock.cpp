#include "core/instance_lock.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The lock holder runs in a child process: `lock_holder DIR hold` keeps the
// lock until it is killed, `lock_holder DIR crash` ends without releasing it.
class TestInstanceLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void second_instance_is_refused_while_the_first_runs();
    void lock_of_a_crashed_run_is_taken_over();
    void released_lock_can_be_taken_again();
};

namespace {

bool start_holder(QProcess &holder, const QString &dir, const QString &mode)
{
    holder.start(QStringLiteral(LOCK_HOLDER), {dir, mode});
    if (!holder.waitForStarted(5000) || !holder.waitForReadyRead(5000))
        return false;
    return holder.readAll().startsWith("locked");
}

} // namespace

void TestInstanceLock::second_instance_is_refused_while_the_first_runs()
{
    QTemporaryDir dir;
    QProcess holder;
    QVERIFY(start_holder(holder, dir.path(), "hold"));
    QVERIFY(lock_data_folder(dir.path()) == nullptr);
    holder.kill();
    holder.waitForFinished(5000);
}

void TestInstanceLock::lock_of_a_crashed_run_is_taken_over()
{
    QTemporaryDir dir;
    QProcess holder;
    QVERIFY(start_holder(holder, dir.path(), "crash"));
    QVERIFY(holder.waitForFinished(5000));
    QVERIFY(QFileInfo::exists(QDir(dir.path()).filePath(".tarvelo.lock")));
    QVERIFY(lock_data_folder(dir.path()) != nullptr);
}

void TestInstanceLock::released_lock_can_be_taken_again()
{
    QTemporaryDir dir;
    {
        auto first = lock_data_folder(dir.path());
        QVERIFY(first != nullptr);
        QVERIFY(lock_data_folder(dir.path()) == nullptr);
    }
    QVERIFY(lock_data_folder(dir.path()) != nullptr);
}

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "test_instance_lock.moc"
