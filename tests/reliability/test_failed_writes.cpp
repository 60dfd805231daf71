// Writes that fail: under a file size limit, into a folder the writer may
// not change, and onto a volume mounted read-only. Each runs in a probe process started with the obstacle in
// place; the failure must be reported with its reason, the earlier file must
// stay whole, nothing may be left behind, and the value in memory must not
// change. The same runs without an obstacle show that the setting up is
// sound, and runs on a target that refuses permission bits and times (a FAT
// stick) show that the bytes alone make a write.

#include "core/json.h"
#include "core/line_end.h"
#include "core/reasons.h"
#include "tests/reliability/growing_document.h"
#include "tests/support/private_mounts.h"
#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

enum class Obstacle { None, SizeLimit, ReadOnlyFolder, ReadOnlyVolume, MetadataRefused };

#ifdef Q_OS_UNIX
constexpr rlim_t size_limit = 4096;
#endif
const QDateTime long_ago = QDateTime(QDate(2021, 4, 5), QTime(6, 7, 8), Qt::UTC);

#ifdef Q_OS_UNIX
// The test that uses these needs POSIX size limits and permissions.
QByteArray document_bytes(std::size_t records)
{
    const std::string text = write_json(growing_document(records), line_end());
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList files_in(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}
#endif

void set_mode(const QString &path, QFileDevice::Permissions mode)
{
    if (!QFile::setPermissions(path, mode))
        qFatal("cannot set the mode of %s", qPrintable(path));
}

const QFileDevice::Permissions open_folder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
const QFileDevice::Permissions closed_folder = open_folder & ~QFileDevice::Permissions(QFileDevice::WriteOwner);

// The files of one run: the earlier file that the write aims at, and the
// folder that must look the same afterwards when the write fails.
struct Scene {
    QTemporaryDir root;
    QString appdata;
    QString data_dir;
    QString data_file;
    QString out;

    // Under a folder that the probe may enter also when it runs as another
    // user.
    Scene() : root(temp_folder_open_to_everyone() + QStringLiteral("/tarvelo-writes-XXXXXX"))
    {
        if (!root.isValid())
            qFatal("no scratch folder");
        // The probe may run as another user: every folder on the way must
        // be open to it.
        set_mode(root.path(), open_folder);
        appdata = root.filePath(QStringLiteral("appdata"));
        data_dir = appdata + QStringLiteral("/Brelvok/Tarvelo");
        data_file = data_dir + QStringLiteral("/data.json");
        out = root.filePath(QStringLiteral("out"));
        for (const QString &folder : {appdata, appdata + QStringLiteral("/Brelvok"), data_dir, out}) {
            QDir().mkpath(folder);
            set_mode(folder, open_folder);
        }
    }
};

} // namespace

Q_DECLARE_METATYPE(Obstacle)

class TestFailedWrites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void write_fails_cleanly_data();
    void write_fails_cleanly();
    void pruning_failure_is_told_and_the_save_goes_on();
};

void TestFailedWrites::write_fails_cleanly_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<Obstacle>("obstacle");

    const QStringList operations = {"save_json",        "write_file_atomically", "copy_file_with_metadata",
                                    "save_document",    "backup_data",           "restore_data",
                                    "export_table_csv", "export_simple_pdf"};
    QList<QPair<const char *, Obstacle>> obstacles = {{"no obstacle", Obstacle::None},
                                                      {"file size limit", Obstacle::SizeLimit},
                                                      {"read-only folder", Obstacle::ReadOnlyFolder}};
#ifdef Q_OS_LINUX
    obstacles.append({"read-only volume", Obstacle::ReadOnlyVolume});
#endif
#ifdef REFUSE_FILE_METADATA
    obstacles.append({"permissions and times refused", Obstacle::MetadataRefused});
#endif
    for (const QString &operation : operations)
        for (const auto &[name, obstacle] : obstacles)
            QTest::addRow("%s, %s", qPrintable(operation), name) << operation << obstacle;
}

void TestFailedWrites::write_fails_cleanly()
{
#ifndef Q_OS_UNIX
    QSKIP("needs per-process file size limits and POSIX permissions");
#else
    QFETCH(QString, operation);
    QFETCH(Obstacle, obstacle);

    Scene scene;
    const QByteArray small_document = document_bytes(2);
    const QByteArray big_document = document_bytes(40);
    QVERIFY(small_document.size() < qsizetype(size_limit) && big_document.size() > qsizetype(size_limit));

    // What the operation writes over, what its arguments are, and which
    // folder it writes in.
    QString target;
    QString source; // what a copy copies, with its time set long ago
    QString folder = scene.out;
    QStringList arguments{operation};
    if (operation == QLatin1String("save_json")) {
        target = scene.out + QStringLiteral("/data.json");
        write_bytes(target, small_document);
        arguments << target;
    } else if (operation == QLatin1String("write_file_atomically")) {
        target = scene.out + QStringLiteral("/file.bin");
        write_bytes(target, "earlier content");
        arguments << target;
    } else if (operation == QLatin1String("copy_file_with_metadata")) {
        source = scene.root.filePath(QStringLiteral("source.bin"));
        write_bytes(source, QByteArray(64 * 1024, 's'));
        target = scene.out + QStringLiteral("/copy.bin");
        write_bytes(target, "earlier copy");
        arguments << source << target;
    } else if (operation == QLatin1String("save_document")) {
        target = scene.data_file;
        folder = scene.data_dir;
        write_bytes(target, small_document);
    } else if (operation == QLatin1String("backup_data")) {
        source = scene.data_file;
        write_bytes(source, big_document);
        target = scene.out + QStringLiteral("/yedek.json");
        write_bytes(target, small_document);
        arguments << target;
    } else if (operation.startsWith(QLatin1String("export_"))) {
        target = scene.out + QStringLiteral("/rapor");
        write_bytes(target, "an earlier report");
        arguments << target;
    } else if (operation == QLatin1String("restore_data")) {
        source = scene.root.filePath(QStringLiteral("yedek.json"));
        write_bytes(source, big_document);
        target = scene.data_file;
        folder = scene.data_dir;
        write_bytes(target, small_document);
        arguments << source;
    }
    if (!source.isEmpty())
        set_modification_time(source, long_ago);
    const QByteArray earlier = bytes_of(target);
    const QStringList files_before = files_in(folder);

    const bool drop_privileges = obstacle == Obstacle::ReadOnlyFolder && running_as_root();
    if (obstacle == Obstacle::ReadOnlyFolder) {
        // The file itself stays writable to the probe: only the folder
        // stands in the way of replacing it atomically.
        if (drop_privileges)
            QVERIFY(give_to_nobody(target));
        set_mode(folder, closed_folder);
    }

    // A user without privileges can't start the probe where the checkout
    // lies in a folder closed to others: it starts from a copy.
    std::unique_ptr<ProgramForEveryone> copy;
    QString program = QStringLiteral(WRITE_PROBE);
    if (drop_privileges) {
        copy = std::make_unique<ProgramForEveryone>(program);
        if (copy->path().isEmpty()) {
            set_mode(folder, open_folder);
            QFAIL(qPrintable(copy->error()));
        }
        program = copy->path();
    }

    QProcess probe;
    probe.setProgram(program);
    probe.setArguments(arguments);
    probe.setWorkingDirectory(scene.root.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("APPDATA"), scene.appdata);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
#ifdef REFUSE_FILE_METADATA
    if (obstacle == Obstacle::MetadataRefused)
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(REFUSE_FILE_METADATA));
#endif
    probe.setProcessEnvironment(environment);
    const QByteArray read_only_volume = QFile::encodeName(folder);
    probe.setChildProcessModifier([obstacle, drop_privileges, &read_only_volume] {
#ifdef Q_OS_LINUX
        if (obstacle == Obstacle::ReadOnlyVolume && !mount_read_only(read_only_volume.constData()))
            _exit(cannot_drop_privileges);
#endif
        if (obstacle == Obstacle::SizeLimit) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = size_limit;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(cannot_drop_privileges);
        }
        if (drop_privileges && !drop_to_nobody())
            _exit(cannot_drop_privileges);
    });
    probe.start();
    const bool started = probe.waitForStarted(60000);
    const bool finished = started && probe.waitForFinished(60000);
    set_mode(folder, open_folder);
    QVERIFY2(started, qPrintable(QStringLiteral("the probe could not start: %1").arg(probe.errorString())));
    QVERIFY2(finished, "the probe did not end");
    if (probe.exitCode() == cannot_drop_privileges)
        QSKIP("the probe could not be started with the obstacle in place");
    const QString errors = QString::fromLocal8Bit(probe.readAllStandardError());
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0, qPrintable(errors));
    const QStringList facts = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    qInfo("%s%s", qPrintable(facts.join(QStringLiteral(" | "))), drop_privileges ? " (run as nobody)" : "");

    const bool reports_itself = operation == QLatin1String("save_document") || operation == QLatin1String("backup_data")
        || operation == QLatin1String("restore_data") || operation.startsWith(QLatin1String("export_"));
    const QString critical_box = QStringLiteral("box %1 ").arg(int(QMessageBox::Critical));
    const QString information_box = QStringLiteral("box %1 ").arg(int(QMessageBox::Information));
    const auto has_fact = [&facts](const QString &fact) { return facts.contains(fact); };
    const auto has_fact_starting = [&facts](const QString &start) {
        return std::any_of(facts.begin(), facts.end(),
                           [&start](const QString &fact) { return fact.startsWith(start); });
    };

    if (obstacle == Obstacle::None || obstacle == Obstacle::MetadataRefused) {
        QVERIFY2(!has_fact_starting(critical_box), qPrintable(facts.join(QStringLiteral(" | "))));
        if (operation == QLatin1String("save_document") || operation == QLatin1String("restore_data"))
            QVERIFY(has_fact(QStringLiteral("returned 1")));
        else if (operation == QLatin1String("backup_data") || operation.startsWith(QLatin1String("export_")))
            QVERIFY(has_fact_starting(information_box));
        else
            QVERIFY(has_fact(QStringLiteral("written")));
        QVERIFY2(bytes_of(target) != earlier, "the write did not reach the file");
        if (!source.isEmpty())
            QCOMPARE(bytes_of(target), bytes_of(source));
        // The target took the time where it could; where it refused, the
        // bytes still made the copy.
        if (!source.isEmpty())
            QCOMPARE(modification_time(target) == long_ago, obstacle == Obstacle::None);
        if (operation == QLatin1String("backup_data"))
            QVERIFY(has_fact(information_box + QStringLiteral("Yedek oluşturuldu.")));
        if (operation == QLatin1String("restore_data"))
            QVERIFY(
                has_fact(information_box + QStringLiteral("Yedek geri yüklendi. Programı kapatıp yeniden açınız.")));
        return;
    }

    // The reason, in Turkish: the size limit, the folder's permission, or the
    // volume (not a permission, though the system's check words it so).
    const QString reason = obstacle == Obstacle::SizeLimit ? reason_text(FileReason::FileTooLarge)
        : obstacle == Obstacle::ReadOnlyVolume             ? reason_text(FileReason::ReadOnlyFileSystem)
                                                           : reason_text(FileReason::AccessDenied);

    if (reports_itself) {
        QVERIFY2(has_fact_starting(critical_box), "no critical box");
        QVERIFY2(
            std::any_of(facts.begin(), facts.end(),
                        [&](const QString &fact) { return fact.startsWith(critical_box) && fact.contains(target); }),
            "the box does not name the file");
        QVERIFY2(std::any_of(facts.begin(), facts.end(),
                             [&](const QString &fact) {
                                 return fact.startsWith(critical_box)
                                     && fact.contains(QStringLiteral("Neden: ") + reason);
                             }),
                 qPrintable(QStringLiteral("the box does not give the reason \"%1\"").arg(reason)));
        if (operation == QLatin1String("save_document") || operation == QLatin1String("restore_data"))
            QVERIFY(has_fact(QStringLiteral("returned 0")));
        // A failed save is told alone: no warning before it about the day's
        // copy that says the record is saved "yine de".
        if (operation == QLatin1String("save_document"))
            QCOMPARE(std::count_if(facts.begin(), facts.end(),
                                   [](const QString &fact) { return fact.startsWith(QStringLiteral("box ")); }),
                     1);
    } else {
        QVERIFY2(has_fact(QStringLiteral("error ") + target), "no FileError for the target");
        QVERIFY2(has_fact(QStringLiteral("reason ") + reason),
                 qPrintable(QStringLiteral("the reason is not \"%1\"").arg(reason)));
    }
    if (operation == QLatin1String("save_json") || operation == QLatin1String("save_document"))
        QVERIFY2(has_fact(QStringLiteral("unchanged")), "the document in memory changed");
    QCOMPARE(bytes_of(target), earlier);
    QStringList files_after = files_in(folder);
    if (operation == QLatin1String("save_document") && files_after.removeAll(QStringLiteral("yedekler")) > 0) {
        // The day's automatic copy, taken before the save from the file as
        // it stood, is all that may have come.
        const QDir copies(folder + QStringLiteral("/yedekler"));
        const QStringList copied = copies.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QCOMPARE(copied.size(), 1);
        QCOMPARE(bytes_of(copies.filePath(copied.front())), earlier);
    }
    QCOMPARE(files_after, files_before);
#endif
}

// The day's first save takes its copy, then removes the copies beyond the
// newest fourteen; one of them can't be removed. The save is made, the day's
// copy stays, and one warning names the copy that is left and why, instead
// of saying that no copy was taken.
void TestFailedWrites::pruning_failure_is_told_and_the_save_goes_on()
{
#ifndef Q_OS_LINUX
    QSKIP("needs a mount namespace");
#else
    Scene scene;
    const QByteArray earlier = document_bytes(2);
    write_bytes(scene.data_file, earlier);
    const QString copies = scene.data_dir + QStringLiteral("/yedekler");
    QStringList old_copies;
    for (int i = 1; i <= 20; ++i)
        old_copies.append(
            write_bytes(copies + QStringLiteral("/data-2001-01-%1.json").arg(i, 2, 10, QLatin1Char('0')), "old"));
    // The oldest, the last one pruning comes to, is a mount point.
    const QByteArray kept_by_the_system = QFile::encodeName(old_copies.first());

    QProcess probe;
    probe.setProgram(QStringLiteral(WRITE_PROBE));
    probe.setArguments({QStringLiteral("save_document")});
    probe.setWorkingDirectory(scene.root.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("APPDATA"), scene.appdata);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(environment);
    probe.setChildProcessModifier([&kept_by_the_system] {
        if (!private_mounts() || !bind_onto_itself(kept_by_the_system.constData()))
            _exit(cannot_drop_privileges);
    });
    probe.start();
    QVERIFY2(probe.waitForStarted(60000), qPrintable(probe.errorString()));
    QVERIFY2(probe.waitForFinished(60000), "the probe did not end");
    if (probe.exitCode() == cannot_drop_privileges)
        QSKIP("no mount namespace for the probe");
    const QString errors = QString::fromLocal8Bit(probe.readAllStandardError());
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0, qPrintable(errors));
    const QStringList facts = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QString seen = facts.join(QStringLiteral(" | "));
    qInfo("%s", qPrintable(seen));

    QVERIFY2(facts.contains(QStringLiteral("returned 1")), qPrintable(seen));
    const QString warning = QStringLiteral("box %1 ").arg(int(QMessageBox::Warning));
    QStringList boxes;
    for (const QString &fact : facts)
        if (fact.startsWith(QStringLiteral("box ")))
            boxes.append(fact);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(warning + QStringLiteral("Eski otomatik yedek silinemedi: ")
                                      + QDir::toNativeSeparators(old_copies.first()) + QStringLiteral(" Neden: ")),
             qPrintable(seen));
    QVERIFY2(boxes.first().contains(QStringLiteral("Günün yedeği alındı ve kayıt yapıldı.")), qPrintable(seen));
    QVERIFY2(!boxes.first().contains(QStringLiteral("alınamadı")), qPrintable(seen));

    // The save went on; the day's copy holds the file as it stood, and the
    // copies beyond the newest fourteen went but the one the system kept.
    QVERIFY(bytes_of(scene.data_file) != earlier);
    QStringList names = files_in(copies);
    for (int i = 8; i <= 20; ++i)
        QVERIFY(names.removeOne(QStringLiteral("data-2001-01-%1.json").arg(i, 2, 10, QLatin1Char('0'))));
    QVERIFY(names.removeOne(QStringLiteral("data-2001-01-01.json")));
    QCOMPARE(names.size(), 1);
    QCOMPARE(bytes_of(copies + QLatin1Char('/') + names.first()), earlier);
#endif
}

QTEST_GUILESS_MAIN(TestFailedWrites)
#include "test_failed_writes.moc"
