// A process that saves the data document in a loop is killed at random
// moments; after every kill the data file must hold one of the documents it
// saved (or the one it was saving), whole: never empty, never cut short,
// never a mix of two.

#include "core/json.h"
#include "core/line_end.h"
#include "tests/reliability/growing_document.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <optional>

namespace {

constexpr int kills = 200;
constexpr quint32 default_seed = 20261220;
// The kill comes this long at most after the loop has loaded the file; a
// save of the larger documents takes a few milliseconds.
constexpr quint32 longest_delay_us = 25000;

// What the loop reported before it died.
struct LoopReport {
    long loaded = -1;
    std::optional<long> last_saved; // count of the last save that returned
    std::optional<long> saving;     // count of a save begun and not returned
    int saves = 0;
};

std::optional<long> count_after(const QByteArray &line, const QByteArray &word)
{
    if (!line.startsWith(word + ' '))
        return std::nullopt;
    bool ok = false;
    const long count = line.mid(word.size() + 1).trimmed().toLong(&ok);
    return ok ? std::optional<long>(count) : std::nullopt;
}

// Only whole lines count: the kill may land while a line is being written,
// and MinGW's printf writes an unbuffered line in pieces, so "saved 42" may
// arrive as "saved 4". A save begins after its "saving" line
// is whole, and the file then holds the document of that line or the one
// before it.
LoopReport read_report(const QByteArray &output)
{
    LoopReport report;
    QList<QByteArray> lines = output.split('\n');
    lines.removeLast(); // empty after the last line end, or a line cut short
    for (const QByteArray &line : std::as_const(lines)) {
        if (auto loaded = count_after(line, "loaded")) {
            report.loaded = *loaded;
        } else if (auto saving = count_after(line, "saving")) {
            report.saving = saving;
        } else if (auto saved = count_after(line, "saved")) {
            report.last_saved = saved;
            report.saving.reset();
            ++report.saves;
        }
    }
    return report;
}

QByteArray file_text(long count)
{
    const std::string text = write_json(growing_document(static_cast<std::size_t>(count)), line_end());
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

quint32 kill_seed()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("TARVELO_KILL_SEED").toUInt(&ok);
    return ok ? seed : default_seed;
}

} // namespace

class TestCrashSafeSave : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void data_file_is_whole_after_every_kill();
};

void TestCrashSafeSave::data_file_is_whole_after_every_kill()
{
    ScratchDataFolder folder;
    const quint32 seed = kill_seed();
    QRandomGenerator random(seed);
    qInfo("seed %u (TARVELO_KILL_SEED repeats a run)", seed);

    std::optional<long> in_file; // growing document the file holds; none before the first save
    int kills_during_a_save = 0;
    int saves = 0;

    for (int round = 0; round < kills; ++round) {
        QProcess loop;
        loop.setProgram(QStringLiteral(SAVE_LOOP));
        loop.start();
        QVERIFY2(loop.waitForStarted(10000), qPrintable(loop.errorString()));
        while (!loop.canReadLine() && loop.state() == QProcess::Running)
            loop.waitForReadyRead(10000);
        QVERIFY2(loop.canReadLine(), "the loop reported no load");

        QThread::usleep(random.bounded(longest_delay_us + 1));
        loop.kill();
        QVERIFY(loop.waitForFinished(10000));
        const QByteArray errors = loop.readAllStandardError();
        QVERIFY2(loop.exitStatus() == QProcess::CrashExit,
                 qPrintable(QStringLiteral("round %1: the loop ended by itself with %2: %3")
                                .arg(round)
                                .arg(loop.exitCode())
                                .arg(QString::fromLocal8Bit(errors))));

        const LoopReport report = read_report(loop.readAllStandardOutput());
        QCOMPARE(report.loaded, in_file.value_or(0));
        saves += report.saves;
        if (report.saving)
            ++kills_during_a_save;

        // The file holds the last document saved, or the one being saved.
        std::optional<long> before_kill = report.last_saved ? report.last_saved : in_file;
        QList<long> allowed;
        if (before_kill)
            allowed << *before_kill;
        if (report.saving)
            allowed << *report.saving;

        if (!QFile::exists(folder.data_file())) {
            QVERIFY2(!before_kill, qPrintable(QStringLiteral("round %1: the data file is gone").arg(round)));
            continue;
        }
        const QByteArray bytes = bytes_of(folder.data_file());
        std::optional<long> found;
        for (long count : allowed)
            if (bytes == file_text(count))
                found = count;
        if (!found) {
            // A whole document of another count tells a report that was cut
            // short from a file that was cut.
            long other = -1;
            for (long count = 0; count <= before_kill.value_or(0) + 3 && other < 0; ++count)
                if (bytes == file_text(count))
                    other = count;
            QVERIFY2(found.has_value(),
                     qPrintable(QStringLiteral("round %1: the data file (%2 bytes) is none of the "
                                               "documents %3 and %4 (whole document: %5)")
                                    .arg(round)
                                    .arg(bytes.size())
                                    .arg(before_kill.value_or(-1))
                                    .arg(report.saving.value_or(-1))
                                    .arg(other)));
        }
        const std::optional<Json> parsed = parse_json(std::string_view(bytes.constData(), bytes.size()));
        QVERIFY(parsed && growing_document_count(*parsed) == *found);
        in_file = found;
    }

    const QStringList others =
        QDir(folder.data_dir()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".json."));
    qInfo("%d kills, %d of them during a save, %d saves returned; %lld temporary files left "
          "beside the data file",
          kills, kills_during_a_save, saves, static_cast<long long>(others.size()));
    // Without kills that land inside a save the run proves nothing.
    QVERIFY2(kills_during_a_save >= kills / 10,
             qPrintable(QStringLiteral("only %1 kills landed during a save").arg(kills_during_a_save)));
}

QTEST_GUILESS_MAIN(TestCrashSafeSave)
#include "test_crash_safe_save.moc"
