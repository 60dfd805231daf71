#pragma once

#include "core/document_store.h"
#include "core/pg/shared_store.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The document on a PostgreSQL server, behind the pages' store interface.
// Each change of a page becomes one change of the shared store: a record
// edited, deleted or brought back names the record's row and the revision
// this program last saw, so another user's change in between refuses it
// (Conflict) and the document shows theirs. The changes of other programs
// reach the document as the server announces them (changed_outside).
class SharedDocumentStore : public DocumentStore {
    Q_OBJECT

public:
    // `store` is open; `document` becomes what the server holds.
    SharedDocumentStore(Json &document, std::unique_ptr<SharedStore> store, QObject *parent = nullptr);
    ~SharedDocumentStore() override;

    ChangeOutcome change(DocumentChange change) override;
    bool shared() const override { return true; }
    std::optional<std::size_t> position_after_outside_change(const std::string &member,
                                                             std::size_t position) const override;

    bool keeps_history() const override { return true; }
    std::optional<std::vector<RecordStep>> history(const std::string &member, std::size_t position,
                                                   QString *reason) override;

    SharedStore &store() { return *store_; }
    const SharedStore &store() const { return *store_; }

    // The row of the record at `position` of the list `member`; 0 when
    // there is none.
    std::int64_t record_id(const std::string &member, std::size_t position) const;

private:
    ChangeResult send(const DocumentChange &change);
    ChangeResult send_step(const DocumentChange &change);
    // The step made in the document as the server made it, when nothing
    // else changed meanwhile; false when the document must be read anew.
    bool make_locally(const DocumentChange &change);
    void take_members(const QStringList &members);
    void tell(const QStringList &members);
    void follow(const QStringList &members);
    std::vector<std::int64_t> stored_ids(const std::string &member) const;

    std::unique_ptr<SharedStore> store_;
    // The rows of the records of each list, as the document holds them.
    std::unordered_map<std::string, std::vector<std::int64_t>> ids_;
    // While changed_outside is delivered: each changed list's rows before,
    // and where each row stands now.
    struct Moves {
        std::vector<std::int64_t> before;
        std::unordered_map<std::int64_t, std::size_t> now;
    };
    std::unordered_map<std::string, Moves> moves_;
    bool changing_ = false;
    QStringList changed_meanwhile_;
};
