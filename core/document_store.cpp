/*
 * Makes one change in the document in memory, then has the data file write the whole document. A
 * step goes to its own list first and to its companion collections next, and the save is tried
 * only when both succeed. If nothing is stored, the step is taken back from both.
 */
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

// Carries no value: the page has already put the list in the document, so change() only has to
// save it.
DocumentChange DocumentChange::list_replaced(std::string member)
{
    DocumentChange made;
    made.kind = Kind::List;
    made.member = std::move(member);
    return made;
}

namespace {

// Makes the step, and lets a replaced record keep what it must of the one
// before.
bool make_step(const DocumentChange &change, bool forth, Json &records)
{
    const CollectionChange &step = *change.step;
    const bool replaced =
        (forth ? step.effect_of_apply() : step.effect_of_revert()) == CollectionChange::Effect::Replaced;
    const std::size_t at = step.positions().empty() ? 0 : step.positions().front();
    std::optional<Json> before;
    // Copied before the step overwrites the record; a position past the end leaves nothing to
    // finish.
    if (replaced && change.finish_record && records.is_array() && at < records.items().size())
        before = records.items()[at];
    if (!(forth ? step.apply(records) : step.revert(records)))
        return false;
    if (before)
        change.finish_record(records.items()[at], *before);
    return true;
}

bool step_companions(const CollectionChange &step, bool forth, Json &document)
{
    return forth ? step.apply_companions(document) : step.revert_companions(document);
}

} // namespace

ChangeOutcome FileDocumentStore::change(DocumentChange change)
{
    ChangeOutcome outcome;
    Json *records = nullptr;
    if (change.kind == DocumentChange::Kind::Step) {
        records = document_.find(change.member);
        if (!records || !make_step(change, change.forth, *records))
            return outcome;
        // The other collections the step reaches, with it or not at all.
        if (!step_companions(*change.step, change.forth, document_)) {
            // The list already holds the step here, so the opposite direction undoes it before
            // NotKept is returned.
            make_step(change, !change.forth, *records);
            return outcome;
        }
    } else if (change.kind == DocumentChange::Kind::Value) {
        document_.set(change.member, std::move(change.value));
    }
    outcome.save = file_.save(document_);
    // A document saved beside the data file counts as kept too; a held or failed save does not.
    if (outcome.save->stored()) {
        outcome.result = ChangeOutcome::Result::Kept;
    } else if (records) {
        // The document stays as the file has it.
        step_companions(*change.step, !change.forth, document_);
        // Undone last, because the companions were changed after the records.
        make_step(change, !change.forth, *records);
    }
    return outcome;
}
