#pragma once

#include "core/data_file.h"
#include "core/json.h"
#include "core/record_history.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One change of the data document as a page makes it.
struct DocumentChange {
    enum class Kind {
        Step,  // a step of a collection change: made (`forth`) or taken back
        Value, // a member that is no list replaced whole (the company details)
        List,  // a list that the page replaced whole in the document (a DXF
               // import: a list too large to be held twice)
    };
    Kind kind = Kind::Step;
    std::string member;
    const CollectionChange *step = nullptr; // Step: lives as long as the call
    bool forth = true;
    // Step: what a record replaced by the step keeps of the record it
    // replaces (`before`), when set.
    std::function<void(Json &record, const Json &before)> finish_record;
    Json value; // Value: the member's new content

    static DocumentChange collection_step(std::string member, const CollectionChange &change, bool forth);
    static DocumentChange replace_value(std::string member, Json value);
    static DocumentChange list_replaced(std::string member);
};

// What became of one change.
struct ChangeOutcome {
    enum class Result {
        Kept,     // stored: the document holds the change
        Conflict, // another user changed the record meanwhile: nothing was
                  // stored, and the document now holds their version
        NotKept,  // nothing stored; the document is as it was before
    };
    Result result = Result::NotKept;
    // The data file's save, when the change went to the data file.
    std::optional<SaveOutcome> save;
    // Why the change was not kept, in Turkish, when no save tells it.
    QString reason;
    // The document's pages were told of the change already (changed_outside
    // was emitted for its member), so they need not show it step by step.
    bool shown = false;

    bool kept() const { return result == Result::Kept; }
};

// One step of a record's history, as a store that keeps one tells it.
struct RecordStep {
    enum class Action { Added, Edited, Deleted, BroughtBack };
    Action action = Action::Edited;
    QString by; // who made it (the database role)
    QDateTime at;
    // The fields it changed, each with its text before and after (none
    // where the field was not there).
    struct Field {
        QString name;
        std::optional<QString> before;
        std::optional<QString> after;
    };
    std::vector<Field> fields;
};

// Where the data document lives while the program runs: the data file, or a
// shared store on a server. Every change a page makes goes through change();
// the pages never learn which store holds the document. Widget-free.
class DocumentStore : public QObject {
    Q_OBJECT

public:
    // `document` is the window's document, which the store keeps as it
    // holds it.
    explicit DocumentStore(Json &document, QObject *parent = nullptr) : QObject(parent), document_(document) {}

    // Makes `change` in the document and stores it.
    virtual ChangeOutcome change(DocumentChange change) = 0;
    // Whether other programs share the document (it can change from outside).
    virtual bool shared() const = 0;
    // Where a record of `member` that stood at `position` before the last
    // changed_outside stands now; none when it is gone. Valid while that
    // signal is being delivered.
    virtual std::optional<std::size_t> position_after_outside_change(const std::string &member,
                                                                     std::size_t position) const
    {
        (void)member;
        return position;
    }

    // Whether history() tells who changed a record, when and how.
    virtual bool keeps_history() const { return false; }
    // The history of the record at `position` of the list `member`, oldest
    // first; none, with `reason`, when it can't be read.
    virtual std::optional<std::vector<RecordStep>> history(const std::string &member, std::size_t position,
                                                           QString *reason)
    {
        (void)member;
        (void)position;
        *reason = QStringLiteral("Kayıtların geçmişi yalnızca paylaşımlı veride tutulur.");
        return std::nullopt;
    }

Q_SIGNALS:
    // The document's `members` changed by something else than a change of
    // this program's pages (another user, a reconnection), or by one of them
    // together with others' changes.
    void changed_outside(const QStringList &members);
    // The store can't take changes now; it reconnects by itself.
    void connection_lost(const QString &reason);
    void reconnected();

protected:
    Json &document_;
};

// The document in the data file: each change is made in memory and the
// whole document written at once. A collection step that can't be written
// is taken back; a replaced member stays in memory and reaches the file with
// the next save that succeeds.
class FileDocumentStore : public DocumentStore {
    Q_OBJECT

public:
    FileDocumentStore(Json &document, DataFile &file, QObject *parent = nullptr)
        : DocumentStore(document, parent), file_(file)
    {
    }

    ChangeOutcome change(DocumentChange change) override;
    bool shared() const override { return false; }

private:
    DataFile &file_;
};
