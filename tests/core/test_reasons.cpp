/*
 * Checks how file failures become Turkish sentences, whether they start as a `FileReason`, a
 * system message, an errno value or a real failed operation. In each case the expected sentence
 * comes from `reason_text`. The first test shows that these sentences differ from one another, so
 * in the other tests an equal text also means an equal reason. Messages that `turkish_reason`
 * doesn't know must come back unchanged.
 */
#include "core/file_error.h"
#include "core/files.h"
#include "core/reasons.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

// Lets the enum serve as a column type in the data tables; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(FileReason)

class TestReasons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void every_reason_has_its_own_text();
    void system_texts_become_turkish_data();
    void system_texts_become_turkish();
    void other_texts_stay_as_they_are_data();
    void other_texts_stay_as_they_are();
    void errno_values_data();
    void errno_values();
    void failures_of_real_files_data();
    void failures_of_real_files();
};

void TestReasons::every_reason_has_its_own_text()
{
    // Written out by hand: a reason added to the enum is checked here only once it is added to
    // this list too.
    const QList<FileReason> reasons = {
        FileReason::NotFound,     FileReason::AccessDenied,  FileReason::ReadOnlyFileSystem,  FileReason::DiskFull,
        FileReason::FileTooLarge, FileReason::FolderNotFile, FileReason::ChangedWhileReading, FileReason::ReadFailed,
        FileReason::WriteFailed};
    // Gathers the sentences to find duplicates: if two of the nine reasons shared one, the set
    // would hold eight and the size comparison below would fail.
    QSet<QString> texts;
    for (FileReason reason : reasons) {
        const QString text = reason_text(reason);
        QVERIFY(!text.isEmpty());
        QVERIFY2(text.endsWith(QLatin1Char('.')), qPrintable(text));
        texts.insert(text);
        // A text of ours passes through unchanged.
        QCOMPARE(turkish_reason(text), text);
    }
    QCOMPARE(texts.size(), reasons.size());
    QCOMPARE(reason_text(FileReason::ChangedWhileReading), QStringLiteral("Dosya okunurken değişti."));
}

void TestReasons::system_texts_become_turkish_data()
{
    QTest::addColumn<QString>("system_text");
    QTest::addColumn<FileReason>("reason");

    // Several wordings lead to one reason, because the C library and Windows describe the same
    // failure differently. Windows also tells a missing file from a missing path, and both count
    // as `NotFound`.
    QTest::newRow("errno: not found") << "No such file or directory" << FileReason::NotFound;
    QTest::newRow("Windows: file not found") << "The system cannot find the file specified." << FileReason::NotFound;
    QTest::newRow("Windows: path not found") << "The system cannot find the path specified." << FileReason::NotFound;
    QTest::newRow("errno: permission") << "Permission denied" << FileReason::AccessDenied;
    QTest::newRow("errno: not permitted (FAT stick)") << "Operation not permitted" << FileReason::AccessDenied;
    QTest::newRow("Windows: access denied") << "Access is denied." << FileReason::AccessDenied;
    QTest::newRow("Wine: access denied") << "Access denied." << FileReason::AccessDenied;
    // The file name sits in the middle of this message, so it can't be matched as one fixed text;
    // the words before and after the name have to be recognised.
    QTest::newRow("QSaveFile: target not writable")
        << "Existing file /media/usb/yedek.json is not writable" << FileReason::AccessDenied;
    // A write-protected medium keeps its own reason and isn't reported as `AccessDenied`, though
    // both stop a write.
    QTest::newRow("errno: read-only") << "Read-only file system" << FileReason::ReadOnlyFileSystem;
    QTest::newRow("Windows: write protected") << "The media is write protected." << FileReason::ReadOnlyFileSystem;
    QTest::newRow("errno: disk full") << "No space left on device" << FileReason::DiskFull;
    // An exhausted quota counts as a full disk, even if the device itself still has room.
    QTest::newRow("errno: quota") << "Disk quota exceeded" << FileReason::DiskFull;
    QTest::newRow("Windows: not enough space") << "There is not enough space on the disk." << FileReason::DiskFull;
    QTest::newRow("Windows: disk full") << "The disk is full." << FileReason::DiskFull;
    QTest::newRow("errno: size limit") << "File too large" << FileReason::FileTooLarge;
    QTest::newRow("Windows: size limit") << "The file size exceeds the limit allowed and cannot be saved."
                                         << FileReason::FileTooLarge;
    QTest::newRow("errno: a folder") << "Is a directory" << FileReason::FolderNotFile;
    QTest::newRow("QSaveFile: a folder") << "Filename refers to a directory" << FileReason::FolderNotFile;
    // MSVC's runtime words errno values in lower case; blanks come and go.
    QTest::newRow("lower case") << "permission denied" << FileReason::AccessDenied;
    // Two blanks in front and a full stop and a blank behind surround the errno text "No space
    // left on device"; the match has to see past all of them.
    QTest::newRow("blanks and a full stop") << "  No space left on device. " << FileReason::DiskFull;
}

void TestReasons::system_texts_become_turkish()
{
    QFETCH(QString, system_text);
    QFETCH(FileReason, reason);
    // The system text goes in directly here, then once more through a `FileError`, whose
    // `reason()` must give the same sentence.
    QCOMPARE(turkish_reason(system_text), reason_text(reason));
    // Every reason a file error carries is shown so.
    QCOMPARE(FileError(QStringLiteral("a.json"), system_text).reason(), reason_text(reason));
}

void TestReasons::other_texts_stay_as_they_are_data()
{
    QTest::addColumn<QString>("text");
    // A read error the table doesn't list stays in the system's words and isn't turned into the
    // general `ReadFailed` sentence.
    QTest::newRow("a reason not in the table") << "Input/output error";
    QTest::newRow("a Windows reason not in the table")
        << "The process cannot access the file because it is being used by another process.";
    QTest::newRow("one of ours") << "Kaynak ve hedef aynı dosya.";
    // Starts with the known "Permission denied" but says more, so a match on the beginning alone
    // would lose the rest of the message.
    QTest::newRow("a longer text holding a known one") << "Permission denied by the server policy";
    // Two blanks stand where the name would be. The pattern with a file name needs a name that
    // isn't empty, so this text passes through.
    QTest::newRow("QSaveFile's text without a file name") << "Existing file  is not writable";
    QTest::newRow("empty") << "";
}

void TestReasons::other_texts_stay_as_they_are()
{
    QFETCH(QString, text);
    QCOMPARE(turkish_reason(text), text);
}

void TestReasons::errno_values_data()
{
    // The constants come from `<cerrno>`, so the rows hold whatever numbers the platform gives
    // them.
    QTest::addColumn<int>("error");
    QTest::addColumn<FileReason>("reason");
    QTest::newRow("ENOENT") << ENOENT << FileReason::NotFound;
    // EACCES and EPERM share one reason, just as their two texts do in the table of system
    // messages.
    QTest::newRow("EACCES") << EACCES << FileReason::AccessDenied;
    QTest::newRow("EPERM") << EPERM << FileReason::AccessDenied;
    QTest::newRow("EROFS") << EROFS << FileReason::ReadOnlyFileSystem;
    QTest::newRow("ENOSPC") << ENOSPC << FileReason::DiskFull;
    QTest::newRow("EFBIG") << EFBIG << FileReason::FileTooLarge;
    QTest::newRow("EISDIR") << EISDIR << FileReason::FolderNotFile;
}

void TestReasons::errno_values()
{
    QFETCH(int, error);
    QFETCH(FileReason, reason);
    // `reason_of_errno` returns the finished sentence rather than a `FileReason`, hence the
    // comparison with `reason_text`.
    QCOMPARE(reason_of_errno(error), reason_text(reason));
}

void TestReasons::failures_of_real_files_data()
{
    // Each action names an operation and its target; the test below picks the call by comparing
    // this string, so both places must use the same spelling.
    QTest::addColumn<QString>("action");
    QTest::addColumn<FileReason>("reason");
    QTest::newRow("read a missing file") << "read missing" << FileReason::NotFound;
    QTest::newRow("read a folder") << "read folder" << FileReason::FolderNotFile;
    // The folder `yok` doesn't exist and the write isn't expected to create it, so the failure is
    // `NotFound` although the file was meant to be new.
    QTest::newRow("write into a missing folder") << "write missing folder" << FileReason::NotFound;
    QTest::newRow("write over a folder") << "write folder" << FileReason::FolderNotFile;
    QTest::newRow("copy a missing file") << "copy missing" << FileReason::NotFound;
    QTest::newRow("open a missing file") << "open missing" << FileReason::NotFound;
    QTest::newRow("open a folder as a file") << "open folder" << FileReason::FolderNotFile;
}

void TestReasons::failures_of_real_files()
{
    QFETCH(QString, action);
    QFETCH(FileReason, reason);
    // The folder and its contents are removed when this object goes out of scope, so each row
    // starts with an empty one.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Only the path is built; nothing creates this file, and the missing-file rows depend on that.
    const QString missing = root.filePath(QStringLiteral("yok.json"));
    const QString folder = root.filePath(QStringLiteral("klasör"));
    QVERIFY(QDir().mkpath(folder));
    try {
        if (action == QLatin1String("read missing"))
            read_file(missing);
        else if (action == QLatin1String("read folder"))
            read_file(folder);
        else if (action == QLatin1String("write missing folder"))
            write_file_atomically(root.filePath(QStringLiteral("yok/a.json")), "{}");
        else if (action == QLatin1String("write folder"))
            write_file_atomically(folder, "{}");
        else if (action == QLatin1String("copy missing"))
            copy_file_with_metadata(missing, root.filePath(QStringLiteral("kopya.json")));
        else if (action.startsWith(QLatin1String("open "))) {
            // The two "open" rows use `QFile` directly. "open folder" takes the folder and "open
            // missing" falls to the other branch.
            QFile file(action == QLatin1String("open folder") ? folder : missing);
            QVERIFY(!file.open(QIODevice::ReadOnly));
            // Wraps the reason found for the open failure in the same exception the file functions
            // throw, so the handler below checks both kinds alike.
            throw FileError(file.fileName(), reason_of(file));
        }
        // Reached when a call succeeds, and also when an action matches no branch, so a misspelt
        // row fails instead of passing unnoticed.
        QFAIL("no FileError");
    } catch (const FileError &error) {
        // The type of the exception isn't enough: its sentence must also be the one for the
        // expected reason.
        QCOMPARE(error.reason(), reason_text(reason));
    }
}

// Files and texts need no windows, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestReasons)
#include "test_reasons.moc"
