// How long the window stays unresponsive on the generated document of
// 100,000 records (25,000 in each of four registers): the window is driven
// through a user's steps (a cell edit, a deletion of 1,000 rows, its undo,
// search keystrokes, page switches, and a CSV and a PDF export of a whole
// register of 25,000 rows), each started from the event loop as a click or a
// key press would be. For each step it reports the GUI thread's work (the
// time it was not waiting for events), the time until the step was done,
// and the longest stretch the GUI thread went without handling an event:
// the longest a repaint or a click of the user's had to wait; beside the
// GUI thread's work, its CPU time, which a loaded machine inflates less. A
// step that changes the document also saves it, synchronously: the same
// save is timed alone after the step (wall and the GUI thread's CPU time),
// and what the step cost besides it is reported beside. Goals: at most 20 ms
// of the GUI thread's CPU time besides the save for the edit, the deletion
// and the undo; no stretch longer than 50 ms
// during the exports. The steps start once the window has done the work it
// does while idle after start-up.
//
//   bench_longest_handler [RUNS]   (each step RUNS times, default 3)
#include "bench/core/data_document_generator.h"
#include "bench/records/bench_window.h"

#include "window/main_window.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The CPU time of the calling thread so far (of the whole program where
// the system tells no thread's own): steadier than the wall clock on a
// loaded machine.
double cpu_ms()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1000.0 * static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e6;
#else
    return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

// The GUI thread's stretches of work between two events it handled, or
// between waking up and the next event or going to sleep again.
class HandlerWatch {
public:
    void start()
    {
        longest_ms_ = 0;
        busy_ms_ = 0;
        last_ = Clock::now();
        waiting_ = false;
    }

    // An event begins or ends on the GUI thread.
    void event_edge()
    {
        const Clock::time_point now = Clock::now();
        if (!waiting_)
            close_stretch(now);
        waiting_ = false;
        last_ = now;
    }

    void about_to_wait()
    {
        const Clock::time_point now = Clock::now();
        if (!waiting_)
            close_stretch(now);
        waiting_ = true;
        last_ = now;
    }

    void awake()
    {
        waiting_ = false;
        last_ = Clock::now();
    }

    double longest_ms() const { return longest_ms_; }
    double busy_ms() const { return busy_ms_; }

private:
    void close_stretch(Clock::time_point now)
    {
        const double stretch = ms_between(last_, now);
        longest_ms_ = std::max(longest_ms_, stretch);
        busy_ms_ += stretch;
    }

    Clock::time_point last_ = Clock::now();
    bool waiting_ = false;
    double longest_ms_ = 0;
    double busy_ms_ = 0;
};

HandlerWatch watch;

// Every event the GUI thread handles marks the watch where it begins and
// where it ends; events nested in a handler (a dialog's own loop, the
// events an export lets through) split its stretch.
class WatchedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool gui = QThread::currentThread() == thread();
        if (gui)
            watch.event_edge();
        const bool handled = QApplication::notify(receiver, event);
        if (gui)
            watch.event_edge();
        return handled;
    }
};

// Answers the dialogs of the steps as a user would, from the event loop:
// a file dialog with the next file name in a scratch folder, a question
// with the button `yes` (when it has one), any other box with its default.
class DialogAnswers : public QObject {
public:
    DialogAnswers() { qApp->installEventFilter(this); }
    ~DialogAnswers() override { qApp->removeEventFilter(this); }

    void answer_questions_with(QString yes) { yes_ = std::move(yes); }
    // The files named in file dialogs end in `suffix` (".csv").
    void name_files_with(QString suffix) { suffix_ = std::move(suffix); }
    int boxes_answered() const { return boxes_; }
    QString last_file() const { return last_file_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto *dialog = qobject_cast<QFileDialog *>(watched)) {
            last_file_ = folder_.filePath(QStringLiteral("export_%1%2").arg(++files_).arg(suffix_));
            QTimer::singleShot(0, dialog, [dialog, file = last_file_] {
                dialog->selectFile(file);
                static_cast<QDialog *>(dialog)->accept(); // as its "Save" button does
            });
        } else if (auto *box = qobject_cast<QMessageBox *>(watched)) {
            QTimer::singleShot(0, box, [this, box] {
                ++boxes_;
                for (QAbstractButton *button : box->buttons())
                    if (button->text() == yes_) {
                        button->click();
                        return;
                    }
                if (QAbstractButton *chosen = box->defaultButton())
                    chosen->click();
                else
                    box->accept();
            });
        }
        return false;
    }

private:
    QTemporaryDir folder_;
    QString yes_;
    QString suffix_;
    QString last_file_;
    int files_ = 0;
    int boxes_ = 0;
};

struct StepFigures {
    std::vector<double> busy_ms;
    std::vector<double> wall_ms;
    std::vector<double> cpu_ms;
    double longest_ms = 0;
    // The save after each step alone, for the steps that save.
    std::vector<double> save_wall_ms;
    std::vector<double> save_cpu_ms;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs `action` from the event loop, as a click or a key press is handled,
// and lets the loop run until `done` holds and the events that follow (the
// repaint) are handled. False when the step was not done within a minute.
bool run_step(StepFigures &figures, const std::function<void()> &action, const std::function<bool()> &done)
{
    watch.start();
    const Clock::time_point begin = Clock::now();
    const double cpu_before = cpu_ms();
    bool acted = false;
    QTimer::singleShot(0, qApp, [&] {
        action();
        acted = true;
    });
    while (!(acted && done())) {
        if (ms_between(begin, Clock::now()) > 60000)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    const Clock::time_point end = Clock::now();
    watch.about_to_wait();
    figures.busy_ms.push_back(watch.busy_ms());
    figures.wall_ms.push_back(ms_between(begin, end));
    figures.cpu_ms.push_back(cpu_ms() - cpu_before);
    figures.longest_ms = std::max(figures.longest_ms, watch.longest_ms());
    return true;
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench_longest_handler: %s\n", what);
    std::exit(1);
}

// The save that the last step made, made again alone on the document as
// the step left it.
void time_save(BenchWindow &shown, StepFigures &figures)
{
    const Clock::time_point begin = Clock::now();
    const double cpu_before = cpu_ms();
    if (!shown.window().save_document())
        fail("the document was not saved");
    figures.save_cpu_ms.push_back(cpu_ms() - cpu_before);
    figures.save_wall_ms.push_back(ms_between(begin, Clock::now()));
}

template <typename Widget> Widget *child_with(QWidget *page, const QString &text, QString (Widget::*property)() const)
{
    for (Widget *widget : page->findChildren<Widget *>())
        if ((widget->*property)() == text)
            return widget;
    fail(qPrintable(QStringLiteral("no \"%1\" on the page").arg(text)));
}

QAction *table_action(QTableView *table, const QString &text)
{
    for (QAction *action : table->actions())
        if (action->text() == text)
            return action;
    fail(qPrintable(QStringLiteral("no action \"%1\"").arg(text)));
}

const QString bill_title = QStringLiteral("Keşif & Metraj");
const QString projects_title = QStringLiteral("Projeler");

// A quantity of the bill typed into its cell's editor, then Return: the
// step is the Return, which stores the edit, saves and repaints.
void cell_edits(BenchWindow &shown, int runs, StepFigures &figures)
{
    auto *table = shown.show_page(bill_title)->findChild<QTableView *>();
    for (int run = 0; run < runs; ++run) {
        const QModelIndex cell = table->model()->index(12000 + run, 3);
        const QString typed = QString::number(3 + run % 5) + QStringLiteral(",25");
        table->setCurrentIndex(cell);
        table->edit(cell);
        QLineEdit *editor = nullptr;
        for (QLineEdit *open : table->viewport()->findChildren<QLineEdit *>())
            if (open->isVisible())
                editor = open;
        if (!editor)
            fail("no cell editor opened");
        editor->selectAll();
        editor->insert(typed);
        QApplication::processEvents();
        if (!run_step(
                figures,
                [editor] {
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(editor, &enter);
                },
                [cell, typed] { return cell.data().toString() == typed; }))
            fail("the edit was not stored");
        time_save(shown, figures);
    }
}

// Every 25th project selected, then "Seçili Kayıtları Sil" answered "Sil";
// then "Geri Al".
void deletions_and_undos(BenchWindow &shown, DialogAnswers &answers, int runs, StepFigures &deletions,
                         StepFigures &undos)
{
    auto *table = shown.show_page(projects_title)->findChild<QTableView *>();
    QAction *remove = table_action(table, QStringLiteral("Seçili Kayıtları Sil"));
    QAction *undo = table_action(table, QStringLiteral("Geri Al"));
    answers.answer_questions_with(QStringLiteral("Sil"));
    for (int run = 0; run < runs; ++run) {
        QAbstractItemModel *model = table->model();
        const int before = model->rowCount();
        QItemSelection rows;
        for (int row = 0; row < before && row < 25000; row += 25)
            rows.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
        table->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
        QApplication::processEvents();
        if (!run_step(
                deletions, [remove] { remove->trigger(); },
                [model, before] { return model->rowCount() == before - 1000; }))
            fail("the rows were not deleted");
        time_save(shown, deletions);
        if (!run_step(
                undos, [undo] { undo->trigger(); }, [model, before] { return model->rowCount() == before; }))
            fail("the deletion was not undone");
        time_save(shown, undos);
    }
}

// A word typed into the projects' search letter by letter and taken back:
// each keystroke a step.
void keystrokes(BenchWindow &shown, int runs, StepFigures &figures)
{
    auto *search =
        child_with<QLineEdit>(shown.show_page(projects_title), QStringLiteral("Ara…"), &QLineEdit::placeholderText);
    const std::array<const char *, 10> typed = {"i", "iz", "izm", "izmi", "izmir", "izmi", "izm", "iz", "i", ""};
    for (int run = 0; run < runs; ++run)
        for (const char *text : typed) {
            const QString wanted = QString::fromUtf8(text);
            run_step(
                figures, [search, wanted] { search->setText(wanted); }, [] { return true; });
        }
}

// Between the bill and the projects, each switch repainted.
void page_switches(BenchWindow &shown, int runs, StepFigures &figures)
{
    Main &window = shown.window();
    shown.show_page(projects_title);
    const int bill = window.stack->indexOf(shown.show_page(bill_title));
    const int projects = window.stack->indexOf(shown.show_page(projects_title));
    for (int run = 0; run < runs; ++run)
        for (int to : {bill, projects})
            run_step(
                figures, [&window, to] { window.change(to); }, [] { return true; });
}

// The whole bill (25,000 rows) exported by the page's button `label`, the
// file named in the file dialog and the closing box answered.
void exports(BenchWindow &shown, DialogAnswers &answers, const QString &label, const QString &suffix, int runs,
             StepFigures &figures)
{
    answers.name_files_with(suffix);
    QWidget *page = shown.show_page(bill_title);
    QPushButton *button = child_with<QPushButton>(page, label, &QPushButton::text);
    for (int run = 0; run < runs; ++run) {
        const int answered = answers.boxes_answered();
        if (!run_step(
                figures, [button] { button->click(); },
                [&answers, answered] {
                    return answers.boxes_answered() > answered && QFile::exists(answers.last_file());
                }))
            fail("the export did not finish");
        QFile::remove(answers.last_file());
    }
}

// The GUI goal of a step that saves holds for its work besides the save;
// the exports' for the longest stretch.
enum class Goal { None, BesidesSave, LongestStretch };

void report(const char *step, const StepFigures &figures, Goal goal, double goal_ms)
{
    const double busy = median(figures.busy_ms);
    const double cpu = median(figures.cpu_ms);
    std::printf("%-26s %8.1f %8.1f %8.1f %9.1f", step, busy, cpu, median(figures.wall_ms), figures.longest_ms);
    const bool saves = !figures.save_wall_ms.empty();
    if (saves) {
        const double save = median(figures.save_wall_ms);
        const double save_cpu = median(figures.save_cpu_ms);
        std::printf(" %8.1f %8.1f %9.1f %9.1f", save, save_cpu, busy - save, cpu - save_cpu);
        if (goal == Goal::BesidesSave)
            std::printf("   %s (%.0f ms of CPU)", cpu - save_cpu <= goal_ms ? "met" : "NOT met", goal_ms);
    } else {
        std::printf(" %8s %8s %9s %9s", "-", "-", "-", "-");
        if (goal == Goal::LongestStretch)
            std::printf("   %s (%.0f ms)", figures.longest_ms <= goal_ms ? "met" : "NOT met", goal_ms);
    }
    std::printf("\n");
}

int run(int &argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] { watch.about_to_wait(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [] { watch.awake(); });

    const Json document = generate_data_document(default_generator_seed, 25000);
    BenchWindow shown(document);
    if (!shown.ready())
        fail("cannot write the data file");
    let_window_settle();
    DialogAnswers answers;

    StepFigures edit, deletion, undo, keystroke, page_switch, csv, pdf;
    cell_edits(shown, runs, edit);
    deletions_and_undos(shown, answers, runs, deletion, undo);
    keystrokes(shown, runs, keystroke);
    page_switches(shown, runs, page_switch);
    exports(shown, answers, QStringLiteral("Excel CSV Çıktı"), QStringLiteral(".csv"), runs, csv);
    exports(shown, answers, QStringLiteral("PDF Çıktı"), QStringLiteral(".pdf"), runs, pdf);

    std::printf("each step %d times; medians, but the longest stretch without handling an event: the worst.\n"
                "GUI: the GUI thread's work, CPU: its CPU time; save: the step's save made again alone;\n"
                "besides: the step's figure less the save's\n",
                runs);
    std::printf("%-26s %8s %8s %8s %9s %8s %8s %9s %9s\n", "step", "GUI ms", "GUI CPU", "done ms", "longest",
                "save ms", "save CPU", "besides", "CPU bes.");
    report("cell edit (bill)", edit, Goal::BesidesSave, 20);
    report("delete 1,000 rows", deletion, Goal::BesidesSave, 20);
    report("undo the deletion", undo, Goal::BesidesSave, 20);
    report("search keystroke", keystroke, Goal::None, 0);
    report("page switch", page_switch, Goal::None, 0);
    report("CSV export, 25,000 rows", csv, Goal::LongestStretch, 50);
    report("PDF export, 25,000 rows", pdf, Goal::LongestStretch, 50);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return run_window_bench(argc, argv, run, [](int &count, char **arguments) -> std::unique_ptr<QApplication> {
        return std::make_unique<WatchedApplication>(count, arguments);
    });
}
