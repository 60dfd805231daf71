#include "core/record_history.h"

#include <cstddef>
#include <utility>

CollectionChange::CollectionChange(Kind kind, std::vector<std::size_t> positions, std::vector<Json> records,
                                   std::vector<Json> replacement)
    : kind_(kind), positions_(std::move(positions)), records_(std::move(records)), replacement_(std::move(replacement))
{
}

CollectionChange CollectionChange::added(std::size_t position, Json record)
{
    std::vector<Json> records;
    records.push_back(std::move(record));
    return CollectionChange(Kind::Add, {position}, std::move(records));
}

CollectionChange CollectionChange::removed(const Json &collection, std::vector<std::size_t> positions)
{
    std::vector<Json> records;
    records.reserve(positions.size());
    for (std::size_t position : positions)
        records.push_back(collection.items().at(position));
    return CollectionChange(Kind::Remove, std::move(positions), std::move(records));
}

CollectionChange CollectionChange::replaced(std::size_t position, Json before, Json after)
{
    std::vector<Json> records;
    records.push_back(std::move(before));
    std::vector<Json> replacement;
    replacement.push_back(std::move(after));
    return CollectionChange(Kind::Replace, {position}, std::move(records), std::move(replacement));
}

bool CollectionChange::apply(Json &collection) const
{
    switch (kind_) {
    case Kind::Add:
        return insert(collection, positions_, records_);
    case Kind::Remove:
        return remove(collection, positions_);
    case Kind::Replace:
        return put(collection, replacement_.front());
    }
    return false;
}

CollectionChange::Effect CollectionChange::effect_of_apply() const
{
    switch (kind_) {
    case Kind::Add:
        return Effect::Inserted;
    case Kind::Remove:
        return Effect::Removed;
    case Kind::Replace:
        break;
    }
    return Effect::Replaced;
}

CollectionChange::Effect CollectionChange::effect_of_revert() const
{
    switch (kind_) {
    case Kind::Add:
        return Effect::Removed;
    case Kind::Remove:
        return Effect::Inserted;
    case Kind::Replace:
        break;
    }
    return Effect::Replaced;
}

bool CollectionChange::revert(Json &collection) const
{
    switch (kind_) {
    case Kind::Add:
        return remove(collection, positions_);
    case Kind::Remove:
        return insert(collection, positions_, records_);
    case Kind::Replace:
        return put(collection, records_.front());
    }
    return false;
}

// One pass over the list however many records go in or out, so that taking
// back the removal of thousands of rows costs no more than the removal.
bool CollectionChange::insert(Json &collection, const std::vector<std::size_t> &positions,
                              const std::vector<Json> &records)
{
    if (!collection.is_array())
        return false;
    Json::Array &entries = collection.items();
    const std::size_t total = entries.size() + records.size();
    if (!positions.empty() && positions.back() >= total)
        return false;
    Json::Array merged;
    merged.reserve(total);
    std::size_t next_old = 0;
    std::size_t next_new = 0;
    for (std::size_t i = 0; i < total; ++i) {
        if (next_new < positions.size() && positions[next_new] == i)
            merged.push_back(records[next_new++]);
        else
            merged.push_back(std::move(entries[next_old++]));
    }
    entries = std::move(merged);
    return true;
}

bool CollectionChange::remove(Json &collection, const std::vector<std::size_t> &positions)
{
    if (!collection.is_array())
        return false;
    Json::Array &entries = collection.items();
    if (!positions.empty() && positions.back() >= entries.size())
        return false;
    std::size_t kept = 0;
    std::size_t next_gone = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (next_gone < positions.size() && positions[next_gone] == i) {
            ++next_gone;
            continue;
        }
        if (kept != i)
            entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.resize(kept);
    return true;
}

bool CollectionChange::put(Json &collection, const Json &record) const
{
    if (!collection.is_array() || positions_.front() >= collection.items().size())
        return false;
    collection.items()[positions_.front()] = record;
    return true;
}

CollectionChange CollectionChange::with_companions(std::vector<CompanionChange> companions) &&
{
    companions_ = std::move(companions);
    return std::move(*this);
}

namespace {

bool companions_in(const Json &document, const std::vector<CompanionChange> &companions, Json CompanionChange::*state)
{
    if (companions.empty())
        return true;
    if (!document.is_object())
        return false;
    for (const CompanionChange &companion : companions) {
        const Json *collection = document.find(companion.key);
        if (!collection || !(*collection == companion.*state))
            return false;
    }
    return true;
}

// Every companion's collection must be in the state `from` first, so that a
// change is made whole or not at all.
bool swap_companions(Json &document, const std::vector<CompanionChange> &companions, Json CompanionChange::*from,
                     Json CompanionChange::*to)
{
    if (!companions_in(document, companions, from))
        return false;
    for (const CompanionChange &companion : companions)
        *document.find(companion.key) = companion.*to;
    return true;
}

} // namespace

bool CollectionChange::apply_companions(Json &document) const
{
    return swap_companions(document, companions_, &CompanionChange::before, &CompanionChange::after);
}

bool CollectionChange::companions_fit(const Json &document, bool forth) const
{
    return companions_in(document, companions_, forth ? &CompanionChange::before : &CompanionChange::after);
}

bool CollectionChange::revert_companions(Json &document) const
{
    return swap_companions(document, companions_, &CompanionChange::after, &CompanionChange::before);
}

void ChangeHistory::made(CollectionChange change)
{
    changes_.erase(changes_.begin() + static_cast<std::ptrdiff_t>(done_), changes_.end());
    changes_.push_back(std::move(change));
    done_ = changes_.size();
}

const CollectionChange *ChangeHistory::next_undo() const { return done_ > 0 ? &changes_[done_ - 1] : nullptr; }

const CollectionChange *ChangeHistory::next_redo() const
{
    return done_ < changes_.size() ? &changes_[done_] : nullptr;
}

void ChangeHistory::undone()
{
    if (done_ > 0)
        --done_;
}

void ChangeHistory::redone()
{
    if (done_ < changes_.size())
        ++done_;
}
