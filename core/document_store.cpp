#include "core/document_store.h"

#include <utility>

DocumentChange DocumentChange::collection_step(std::string member, const CollectionChange &change, bool forth)
{
    DocumentChange made;
    made.kind = Kind::Step;
    made.member = std::move(member);
    made.step = &change;
    made.forth = forth;
    return made;
}

DocumentChange DocumentChange::replace_value(std::string member, Json value)
{
    DocumentChange made;
    made.kind = Kind::Value;
    made.member = std::move(member);
    made.value = std::move(value);
    return made;
}

DocumentChange DocumentChange::list_replaced(std::string member)
{
    DocumentChange made;
    made.kind = Kind::List;
    made.member = std::move(member);
    return made;
}

ChangeOutcome FileDocumentStore::change(DocumentChange change)
{
    ChangeOutcome outcome;
    Json *records = nullptr;
    if (change.kind == DocumentChange::Kind::Step) {
        records = document_.find(change.member);
        const bool made = records && (change.forth ? change.step->apply(*records) : change.step->revert(*records));
        if (!made)
            return outcome;
    } else if (change.kind == DocumentChange::Kind::Value) {
        document_.set(change.member, std::move(change.value));
    }
    outcome.save = file_.save(document_);
    if (outcome.save->stored()) {
        outcome.result = ChangeOutcome::Result::Kept;
    } else if (records) {
        // The document stays as the file has it.
        change.forth ? change.step->revert(*records) : change.step->apply(*records);
    }
    return outcome;
}
