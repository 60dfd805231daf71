// Timing of the record pages over the generated document of 100,000 records
// (25,000 in each of four registers): a register's table model made over
// its collection, the rows announced after one more record, building the
// whole main window on it, and in the shown window: the search box (one
// keystroke is the text change, the rows the model keeps, the bill's grand
// total and the repaint that follows), a cell edit, a deletion of 1,000 rows
// and its undo, each with the save of the whole document it makes, the save
// alone (to tell the GUI work from it), and switching between two pages.
// Goals: 20 ms of GUI work (plus the save) for an edit, a deletion of 1,000
// rows and an undo; 20 ms a keystroke; 16 ms a switch of pages.
#include "bench/core/data_document_generator.h"
#include "bench/records/bench_window.h"

#include "core/projects.h"
#include "window/main_window.h"
#include "records/record_model.h"

#include <QApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QAction>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

namespace {

const Json &document()
{
    static const Json generated = generate_data_document();
    return generated;
}

const QStringList project_fields = {"Proje Adı", "İşveren", "Şantiye Şefi", "Konum",
                                    "Başlangıç", "Bitiş",   "İlerleme %"};
const QStringList bill_fields = {"Poz", "Tanım", "Birim", "Miktar", "Birim Fiyat", "Toplam"};

void make_model(benchmark::State &state, const char *key, const QStringList &fields)
{
    const Json *collection = document().find(key);
    for (auto _ : state) {
        auto model = std::make_unique<RecordTableModel>([collection] { return collection; }, fields);
        benchmark::DoNotOptimize(model->rowCount());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(collection->size()));
}

// The table's rows while the window is built.
void BM_model_projects(benchmark::State &state) { make_model(state, "projects", project_fields); }

void BM_model_metraj(benchmark::State &state) { make_model(state, "metraj", bill_fields); }

// What a press of "Kaydet" costs the table besides the save: one more row
// of 25,000 announced to a view.
void BM_rows_after_add(benchmark::State &state)
{
    Json projects = *document().find("projects");
    RecordTableModel model([&projects] { return &projects; }, project_fields);
    QTableView view;
    view.setModel(&model);
    for (auto _ : state) {
        state.PauseTiming();
        projects.push_back(projects.items().front());
        state.ResumeTiming();
        model.records_inserted({projects.size() - 1});
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// The rows of a deletion of every 25th of 25,000 projects announced to a
// view that shows them, and those of its undo: the table's part of the
// deletion and of the undo, without the save.
void rows_of_a_deletion(benchmark::State &state, bool undo)
{
    const Json original = *document().find("projects");
    Json projects = original;
    RecordTableModel model([&projects] { return &projects; }, project_fields);
    QTableView view;
    view.setModel(&model);
    std::vector<std::size_t> gone;
    for (std::size_t position = 0; position < projects.size(); position += 25)
        gone.push_back(position);
    Json kept = Json::array();
    for (std::size_t position = 0; position < original.size(); ++position)
        if (position % 25 != 0)
            kept.push_back(original.items()[position]);
    for (auto _ : state) {
        state.PauseTiming();
        projects = undo ? kept : original;
        if (undo) {
            model.reload();
            projects = original;
        }
        state.ResumeTiming();
        if (undo) {
            model.records_inserted(gone);
        } else {
            projects = kept;
            model.records_removed(gone);
        }
        benchmark::DoNotOptimize(model.rowCount());
        state.PauseTiming();
        if (!undo)
            projects = original, model.reload();
        state.ResumeTiming();
    }
}

void BM_rows_of_a_deletion_of_1000(benchmark::State &state) { rows_of_a_deletion(state, false); }

void BM_rows_of_its_undo(benchmark::State &state) { rows_of_a_deletion(state, true); }

// The whole window over the data file, as at start-up (without showing it).
void BM_build_main_window(benchmark::State &state)
{
    const BenchDataFolder folder(document());
    if (!folder.written()) {
        state.SkipWithError("cannot write the data file");
        return;
    }
    for (auto _ : state) {
        auto window = std::make_unique<Main>();
        benchmark::DoNotOptimize(window.get());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

// The window over the data file, shown; made on first use, gone before
// the application object.
std::unique_ptr<BenchWindow> shown;

BenchWindow &shown_window()
{
    if (!shown)
        shown = std::make_unique<BenchWindow>(document());
    if (!shown->ready())
        qFatal("cannot write the data file");
    return *shown;
}

QWidget *show_page(const QString &title)
{
    QWidget *page = shown_window().show_page(title);
    if (!page)
        qFatal("no page %s", qPrintable(title));
    return page;
}

template <typename Widget> Widget *child_with(QWidget *page, const QString &text, QString (Widget::*property)() const)
{
    for (Widget *widget : page->findChildren<Widget *>())
        if ((widget->*property)() == text)
            return widget;
    qFatal("no %s on the page", qPrintable(text));
}

QLineEdit *search_box(QWidget *page)
{
    return child_with<QLineEdit>(page, QStringLiteral("Ara…"), &QLineEdit::placeholderText);
}

// A word typed letter by letter and taken back again: "izmir" matches about
// a tenth of the projects, its first letter most of them.
const std::array<const char *, 10> keystrokes = {"i", "iz", "izm", "izmi", "izmir", "izmi", "izm", "iz", "i", ""};

void type_and_take_back(benchmark::State &state, const QString &title)
{
    QLineEdit *search = search_box(show_page(title));
    std::size_t next = 0;
    double slowest_ms = 0.0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        search->setText(QString::fromUtf8(keystrokes[next]));
        QApplication::processEvents();
        slowest_ms = std::max(slowest_ms, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        next = (next + 1) % keystrokes.size();
    }
    // The mean hides the keystroke that hides most rows.
    state.counters["slowest_ms"] = slowest_ms;
    search->clear();
    QApplication::processEvents();
}

void BM_search_keystroke_projects(benchmark::State &state) { type_and_take_back(state, QStringLiteral("Projeler")); }

// With the grand total of the rows shown after each keystroke.
void BM_search_keystroke_bill(benchmark::State &state) { type_and_take_back(state, QStringLiteral("Keşif & Metraj")); }

// The first keystroke after a record was added (not timed): the search's
// folded cells are kept up to date, not read again.
void BM_search_first_keystroke_after_a_refill(benchmark::State &state)
{
    QWidget *page = show_page(QStringLiteral("Projeler"));
    QLineEdit *search = search_box(page);
    QPushButton *save = child_with<QPushButton>(page, QStringLiteral("Kaydet"), &QPushButton::text);
    for (auto _ : state) {
        state.PauseTiming();
        search->clear();
        save->click();
        QApplication::processEvents();
        state.ResumeTiming();
        search->setText(QStringLiteral("i"));
        QApplication::processEvents();
    }
    search->clear();
}

QTableView *table_of(QWidget *page) { return page->findChild<QTableView *>(); }

QAction *table_action(QTableView *table, const QString &text)
{
    for (QAction *action : table->actions())
        if (action->text() == text)
            return action;
    qFatal("no action %s", qPrintable(text));
}

// Presses `button` of the next message box as soon as it shows.
class AnswerBoxes : public QObject {
public:
    explicit AnswerBoxes(QString button) : button_(std::move(button)) { qApp->installEventFilter(this); }
    ~AnswerBoxes() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                QTimer::singleShot(0, box, [box, button = button_] {
                    for (QAbstractButton *candidate : box->buttons())
                        if (candidate->text() == button)
                            candidate->click();
                });
        return false;
    }

private:
    QString button_;
};

// One edit of a bill item's quantity, as a user makes it: the editor opened
// on the cell, a text typed, Return, the edit taken up, the total computed,
// the document saved and the row repainted.
void BM_cell_edit_bill(benchmark::State &state)
{
    QTableView *table = table_of(show_page(QStringLiteral("Keşif & Metraj")));
    int next = 0;
    for (auto _ : state) {
        const QModelIndex cell = table->model()->index(12000 + next % 7, 3);
        const QString typed = QString::number(2 + next++ % 5);
        table->setCurrentIndex(cell);
        table->edit(cell);
        QLineEdit *editor = nullptr;
        for (QLineEdit *open : table->viewport()->findChildren<QLineEdit *>())
            if (open->isVisible())
                editor = open;
        if (!editor) {
            state.SkipWithError("no editor opened");
            return;
        }
        editor->selectAll();
        editor->insert(typed);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        // The view commits the editor, and the page takes the edit up, each
        // from the event loop.
        for (int pass = 0; pass < 10 && cell.data().toString() != typed; ++pass)
            QApplication::processEvents();
        QApplication::processEvents();
        if (cell.data().toString() != typed) {
            state.SkipWithError("the edit was not stored");
            return;
        }
        // The closed editor goes, as it would before the user's next click.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The save that every change makes, alone.
void BM_save_document(benchmark::State &state)
{
    Main &window = shown_window().window();
    for (auto _ : state)
        benchmark::DoNotOptimize(window.save_document());
}

// Every 25th row of the projects selected, deleted after the question, and
// the deletion undone (Ctrl+Z's action): each timed on its own.
void delete_or_undo(benchmark::State &state, bool time_undo)
{
    QTableView *table = table_of(show_page(QStringLiteral("Projeler")));
    QAction *remove = table_action(table, QStringLiteral("Seçili Kayıtları Sil"));
    QAction *undo = table_action(table, QStringLiteral("Geri Al"));
    const AnswerBoxes answer(QStringLiteral("Sil"));
    for (auto _ : state) {
        state.PauseTiming();
        QItemSelection rows;
        for (int row = 0; row < 25000; row += 25)
            rows.select(table->model()->index(row, 0), table->model()->index(row, table->model()->columnCount() - 1));
        table->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
        QApplication::processEvents();
        if (time_undo) {
            remove->trigger();
            QApplication::processEvents();
        }
        state.ResumeTiming();
        (time_undo ? undo : remove)->trigger();
        QApplication::processEvents();
        state.PauseTiming();
        if (!time_undo) {
            undo->trigger();
            QApplication::processEvents();
        }
        state.ResumeTiming();
    }
}

void BM_delete_1000_rows(benchmark::State &state) { delete_or_undo(state, false); }

void BM_undo_delete_1000_rows(benchmark::State &state) { delete_or_undo(state, true); }

// From one register page to the other and back, each switch repainted.
void BM_switch_pages(benchmark::State &state)
{
    show_page(QStringLiteral("Projeler"));
    const std::array<QString, 2> titles = {QStringLiteral("Keşif & Metraj"), QStringLiteral("Projeler")};
    std::size_t next = 0;
    for (auto _ : state) {
        show_page(titles[next]);
        next = (next + 1) % titles.size();
    }
}

// The first keystroke in a window just built, `idle_ms` after it was
// shown: at once the search still has to read every record's cells; a
// moment later it has read them while the window was idle.
void first_keystroke(benchmark::State &state, int idle_ms)
{
    for (auto _ : state) {
        state.PauseTiming();
        shown.reset();
        QLineEdit *search = search_box(show_page(QStringLiteral("Projeler")));
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < idle_ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        state.ResumeTiming();
        search->setText(QStringLiteral("i"));
        QApplication::processEvents();
    }
}

void BM_search_first_keystroke_at_once(benchmark::State &state) { first_keystroke(state, 0); }

void BM_search_first_keystroke_after_a_second(benchmark::State &state) { first_keystroke(state, 1000); }

// The question before deleting every 25th of 25,000 projects that each
// have an id: which ids no project holds any more.
void BM_ids_left_by_deleting_1000_projects(benchmark::State &state)
{
    Json document = Json::object();
    Json projects = Json::array();
    for (std::size_t i = 0; i < 25000; ++i)
        projects.push_back(filed_under(Json::object(), "p" + std::to_string(i)));
    document.set("projects", std::move(projects));
    std::vector<std::size_t> deleted;
    for (std::size_t position = 0; position < 25000; position += 25)
        deleted.push_back(position);
    for (auto _ : state)
        benchmark::DoNotOptimize(ids_left_by_deleting(document, deleted).size());
}

} // namespace

BENCHMARK(BM_model_projects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ids_left_by_deleting_1000_projects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_model_metraj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rows_after_add)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rows_of_a_deletion_of_1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rows_of_its_undo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_build_main_window)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_search_keystroke_projects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_search_keystroke_bill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_search_first_keystroke_after_a_refill)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_cell_edit_bill)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_save_document)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_delete_1000_rows)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_undo_delete_1000_rows)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_switch_pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_search_first_keystroke_at_once)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_search_first_keystroke_after_a_second)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return run_registered_benchmarks(
        argc, argv, [] { document(); }, [] { shown.reset(); });
}
