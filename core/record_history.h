#pragma once

#include "core/json.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Another collection of the document that a change replaces whole together
// with its own collection (the records filed under a deleted project): the
// collection under `key` turns from `before` into `after`.
struct CompanionChange {
    std::string key;
    Json before;
    Json after;
};

// One change of a collection that can be undone and done again: records
// added, records removed, or one record replaced. Positions count every
// entry of the collection, records or not, so entries of other kinds keep
// their places through every step.
class CollectionChange {
public:
    // `record` now stands at `position`.
    static CollectionChange added(std::size_t position, Json record);
    // The entries at `positions` (ascending, each in range) are to go; the
    // change keeps them for undoing.
    static CollectionChange removed(const Json &collection, std::vector<std::size_t> positions);
    // The entry at `position` turns from `before` into `after`.
    static CollectionChange replaced(std::size_t position, Json before, Json after);

    // Makes the change, or takes it back, on the collection it was made for.
    // False, with the collection untouched, when the collection is no list
    // or lacks a position the change needs.
    bool apply(Json &collection) const;
    bool revert(Json &collection) const;

    // The positions the change touches, ascending: those of the added or
    // replaced records in the changed collection, or of the removed ones in
    // the collection before the removal.
    const std::vector<std::size_t> &positions() const { return positions_; }

    // What making the change (apply) or taking it back (revert) does to the
    // entries at positions(): for those who show the collection.
    enum class Effect { Inserted, Removed, Replaced };
    Effect effect_of_apply() const;
    Effect effect_of_revert() const;

    // The same change reaching into other collections of the document too.
    CollectionChange with_companions(std::vector<CompanionChange> companions) &&;
    const std::vector<CompanionChange> &companions() const { return companions_; }
    // Makes the companions' part of the change, or takes it back, on the
    // document. False, with the document untouched, when one of their
    // collections is no longer as the change left it or found it: changed
    // since by someone else, so that its positions no longer hold.
    bool apply_companions(Json &document) const;
    bool revert_companions(Json &document) const;
    // Whether they can be made (`forth`) or taken back on the document now.
    bool companions_fit(const Json &document, bool forth) const;

    // The records added or removed, or the record before a replacement, in
    // the order of positions().
    const std::vector<Json> &records() const { return records_; }
    // The record after a replacement; empty for the other kinds.
    const std::vector<Json> &replacement() const { return replacement_; }

    // A store that names its records by a key of its own (a database row
    // and its revision) keeps here the keys of the records the change
    // touched, as they stand after its last step, so that undo and redo
    // reach the same records wherever other users' changes moved them.
    // Empty until the change went through such a store.
    struct StoredKey {
        std::int64_t id = 0;
        std::int64_t revision = 0;
    };
    std::vector<StoredKey> &stored_keys() const { return stored_keys_; }

private:
    enum class Kind { Add, Remove, Replace };
    CollectionChange(Kind kind, std::vector<std::size_t> positions, std::vector<Json> records,
                     std::vector<Json> replacement = {});

    static bool insert(Json &collection, const std::vector<std::size_t> &positions, const std::vector<Json> &records);
    static bool remove(Json &collection, const std::vector<std::size_t> &positions);
    bool put(Json &collection, const Json &record) const;

    Kind kind_;
    std::vector<std::size_t> positions_;
    std::vector<Json> records_;     // added, removed, or the record before a replacement
    std::vector<Json> replacement_; // the record after a replacement
    std::vector<CompanionChange> companions_;
    mutable std::vector<StoredKey> stored_keys_;
};

// The changes made on one page, oldest first, and how many of them are done:
// undo takes back the last done one, redo makes the first undone one again,
// and a new change drops every undone one.
class ChangeHistory {
public:
    void made(CollectionChange change);

    // The change that undo or redo would take up next; null when there is none.
    const CollectionChange *next_undo() const;
    const CollectionChange *next_redo() const;
    // Called once that change was taken back, or made again, and saved.
    void undone();
    void redone();

private:
    std::vector<CollectionChange> changes_;
    std::size_t done_ = 0;
};
