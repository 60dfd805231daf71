/*
 * Keeps a page's document equal to what a SharedStore holds of the server's rows. A page's change
 * is sent as one or more calls of the store, and the store's own signal, raised while such a call
 * still runs, is only noted by follow(). Afterwards either the same step is repeated in the
 * document, if nothing else came in between, or the touched members are copied anew and announced.
 * ids_ holds the row ids of each list in the document's order, so the two have to be updated
 * together.
 */
#include "core/pg/shared_document_store.h"

#include <utility>

namespace {

QString conflict_reason()
{
    return QStringLiteral("Bu kaydı siz düzenlerken başka bir kullanıcı değiştirdi. Güncel hali gösteriliyor.");
}

ChangeResult local_conflict() { return ChangeResult{ChangeResult::Outcome::Conflict, conflict_reason()}; }

using RowRevisions = std::vector<std::pair<std::int64_t, std::int64_t>>;

} // namespace

SharedDocumentStore::SharedDocumentStore(Json &document, std::unique_ptr<SharedStore> store, QObject *parent)
    : DocumentStore(document, parent), store_(std::move(store))
{
    // On a server without members document() gives the standard document, whose lists get empty id
    // lists here. ids_ has to be filled before follow() runs, as take_members reads the old rows
    // from it.
    document_ = store_->document();
    for (const auto &[name, value] : document_.members())
        if (value.is_array())
            ids_[name] = stored_ids(name);
    connect(store_.get(), &SharedStore::document_changed, this, &SharedDocumentStore::follow);
    connect(store_.get(), &SharedStore::connection_lost, this, &DocumentStore::connection_lost);
    connect(store_.get(), &SharedStore::reconnected, this, &DocumentStore::reconnected);
}

SharedDocumentStore::~SharedDocumentStore() = default;

std::vector<std::int64_t> SharedDocumentStore::stored_ids(const std::string &member) const
{
    std::vector<std::int64_t> ids;
    if (const std::vector<StoredRecord> *records = store_->collection(member)) {
        ids.reserve(records->size());
        for (const StoredRecord &record : *records)
            ids.push_back(record.id);
    }
    return ids;
}

// 0 can mean "no row" because the ids come from a bigserial column, which starts at 1.
std::int64_t SharedDocumentStore::record_id(const std::string &member, std::size_t position) const
{
    const auto found = ids_.find(member);
    return found != ids_.end() && position < found->second.size() ? found->second[position] : 0;
}

// New positions are given only while tell() raises changed_outside, as moves_ is emptied right
// after. With rows 7, 8, 9 before and 8, 9 now, position 2 becomes 1 and position 0 gives none. A
// list without an entry in moves_ was not read anew, so its positions stand.
std::optional<std::size_t> SharedDocumentStore::position_after_outside_change(const std::string &member,
                                                                              std::size_t position) const
{
    const auto found = moves_.find(member);
    if (found == moves_.end())
        return position;
    const Moves &moves = found->second;
    if (position >= moves.before.size())
        return std::nullopt;
    const auto now = moves.now.find(moves.before[position]);
    if (now == moves.now.end())
        return std::nullopt;
    return now->second;
}

ChangeOutcome SharedDocumentStore::change(DocumentChange change)
{
    // A step that replaces other collections along with its own (a project
    // deleted with its records) would replace other users' records too.
    if (change.kind == DocumentChange::Kind::Step && change.step && !change.step->companions().empty()) {
        ChangeOutcome refused;
        refused.reason = QStringLiteral("Kayıtları olan bir proje paylaşımlı veride silinemez. Önce projenin "
                                        "kayıtlarını silin ya da başka bir projeye atayın.");
        return refused;
    }
    // Compared below with the number the change gets. Seen 41 and stored as 42 means it came
    // alone; stored as 43 means another program's 42 was fetched with it. A step replacing two
    // records makes two changes, so it does not count as alone and the list is read anew.
    const std::int64_t seen_before = store_->seen_change();
    // The store raises document_changed before send() returns. While this is set follow() only
    // collects the names, so no page hears changed_outside in the middle of its own change.
    changing_ = true;
    changed_meanwhile_.clear();
    const ChangeResult result = send(change);
    changing_ = false;
    QStringList changed = std::move(changed_meanwhile_);
    changed_meanwhile_.clear();

    ChangeOutcome outcome;
    outcome.reason = result.reason;
    outcome.result = result.done()                          ? ChangeOutcome::Result::Kept
        : result.outcome == ChangeResult::Outcome::Conflict ? ChangeOutcome::Result::Conflict
                                                            : ChangeOutcome::Result::NotKept;
    // Only this change came: the page shows its step itself.
    const bool alone = result.done() && store_->seen_change() == result.change && seen_before == result.change - 1;
    if (alone && change.kind == DocumentChange::Kind::Step && make_locally(change))
        return outcome;
    // Added even when the server reported nothing: after a refusal or a failure the page may still
    // show an edit that was not kept, and reading the member anew replaces it.
    const QString member = QString::fromStdString(change.member);
    if (!changed.contains(member))
        changed.push_back(member);
    take_members(changed);
    tell(changed);
    outcome.shown = true;
    return outcome;
}

ChangeResult SharedDocumentStore::send(const DocumentChange &change)
{
    switch (change.kind) {
    case DocumentChange::Kind::Step:
        return send_step(change);
    case DocumentChange::Kind::Value:
        return store_->set_value(change.member, change.value, store_->value_revision(change.member));
    case DocumentChange::Kind::List: {
        // The new list is read from the document, so it has to be there before change() is called.
        const Json *list = document_.find(change.member);
        if (!list || !list->is_array())
            return ChangeResult{ChangeResult::Outcome::Refused,
                                QStringLiteral("Değiştirilecek bölüm bir liste değil.")};
        return store_->replace_collection(change.member, list->items());
    }
    }
    return {};
}

// Carries out a step or its undoing. stored_keys() remembers the rows the step touched and the
// revision it left them at, and is written here although the step is const. Empty keys mean the
// step has not been made on the server yet; a refused step leaves them as they were.
ChangeResult SharedDocumentStore::send_step(const DocumentChange &change)
{
    const std::string &member = change.member;
    const CollectionChange &step = *change.step;
    const bool forth = change.forth;
    std::vector<CollectionChange::StoredKey> &keys = step.stored_keys();
    const std::vector<Json> &records = step.records();
    const CollectionChange::Effect effect = forth ? step.effect_of_apply() : step.effect_of_revert();
    switch (effect) {
    case CollectionChange::Effect::Inserted: {
        if (keys.empty()) {
            // A record added for the first time.
            if (records.size() != 1)
                return {};
            const ChangeResult added = store_->add(member, records.front());
            if (added.done())
                keys = {{added.record, added.revision}};
            return added;
        }
        RowRevisions rows;
        for (const CollectionChange::StoredKey &key : keys)
            rows.emplace_back(key.id, key.revision);
        const ChangeResult back = store_->bring_back(rows);
        if (back.done())
            for (CollectionChange::StoredKey &key : keys)
                ++key.revision;
        return back;
    }
    case CollectionChange::Effect::Removed: {
        std::vector<std::int64_t> ids;
        // A first deletion knows only positions, which ids_ turns into rows. A repeated one uses
        // the remembered rows, since other users' changes may have shifted the positions.
        if (keys.empty()) {
            for (std::size_t position : step.positions())
                ids.push_back(record_id(member, position));
        } else {
            for (const CollectionChange::StoredKey &key : keys)
                ids.push_back(key.id);
        }
        if (ids.size() != records.size())
            return {};
        RowRevisions rows;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // Comparing the content finds another user's change that was already fetched. The
            // revision sent is the store's latest, so the server itself refuses when there is a
            // change not fetched yet.
            const StoredRecord *now = store_->record(ids[i]);
            if (!now || now->value != records[i])
                return local_conflict();
            rows.emplace_back(now->id, now->revision);
        }
        const ChangeResult removed = store_->remove(rows);
        if (removed.done()) {
            keys.clear();
            // remove() raises each row's revision by one without reporting it, so it is counted
            // here: a row removed at 4 is brought back by naming 5.
            for (const auto &[id, revision] : rows)
                keys.push_back({id, revision + 1});
        }
        return removed;
    }
    case CollectionChange::Effect::Replaced: {
        // One record, or several replaced in one step (records filed under
        // a project): every one is checked before any is sent.
        const std::vector<Json> &expected = forth ? records : step.replacement();
        const std::vector<Json> &wanted = forth ? step.replacement() : records;
        const std::size_t count = step.positions().size();
        if (expected.size() != count || wanted.size() != count || (!keys.empty() && keys.size() != count))
            return {};
        // Copies: each edit may change the store's records.
        std::vector<StoredRecord> stored;
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t id = keys.empty() ? record_id(member, step.positions()[i]) : keys[i].id;
            const StoredRecord *now = store_->record(id);
            if (!now || now->value != expected[i])
                return local_conflict();
            stored.push_back(*now);
        }
        std::vector<CollectionChange::StoredKey> edited_keys;
        ChangeResult edited;
        for (std::size_t i = 0; i < count; ++i) {
            Json next = wanted[i];
            // Lets the page adjust the record against the one now stored. make_locally calls it
            // too, or the document would differ from the row just written.
            if (change.finish_record)
                change.finish_record(next, stored[i].value);
            edited = store_->edit(stored[i].id, stored[i].revision, next);
            if (!edited.done())
                return edited;
            edited_keys.push_back({stored[i].id, edited.revision});
        }
        keys = std::move(edited_keys);
        return edited;
    }
    }
    return {};
}

// The new row order is worked out on a copy and compared with the store's before any record is
// touched. When this returns false, ids_ still holds the old rows, which take_members needs to
// tell where each one went.
bool SharedDocumentStore::make_locally(const DocumentChange &change)
{
    const std::string &member = change.member;
    const CollectionChange &step = *change.step;
    const bool forth = change.forth;
    Json *records = document_.find(member);
    if (!records) {
        // The list the server made for the first record.
        document_.set(member, Json::array());
        records = document_.find(member);
    }
    std::vector<std::int64_t> ids = ids_[member];
    const std::vector<std::size_t> &positions = step.positions();
    switch (forth ? step.effect_of_apply() : step.effect_of_revert()) {
    case CollectionChange::Effect::Inserted:
        // Relies on ascending positions, each counted in the finished list: rows 5, 6 with new
        // rows 8 and 9 at 0 and 2 become 8, 5, 6 and then 8, 5, 9, 6.
        for (std::size_t i = 0; i < positions.size() && i < step.stored_keys().size(); ++i) {
            if (positions[i] > ids.size())
                return false;
            ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(positions[i]), step.stored_keys()[i].id);
        }
        break;
    case CollectionChange::Effect::Removed:
        // Goes from the last position down, so that a removal does not shift those still to come.
        // With 1 and 3, erasing 1 first would make 3 hit the next record.
        for (std::size_t i = positions.size(); i-- > 0;) {
            if (positions[i] >= ids.size())
                return false;
            ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(positions[i]));
        }
        break;
    case CollectionChange::Effect::Replaced:
        break;
    }
    // The server's order may differ from the positions the page knows (a
    // record brought back among others' changes): then the list is read
    // anew.
    if (ids != stored_ids(member))
        return false;
    const bool replaced =
        (forth ? step.effect_of_apply() : step.effect_of_revert()) == CollectionChange::Effect::Replaced;
    // The step overwrites the record, so the old one is copied first for finish_record. One is
    // enough, because a step replacing several records does not count as alone in change().
    std::optional<Json> before;
    if (replaced && change.finish_record && !positions.empty() && positions.front() < records->items().size())
        before = records->items()[positions.front()];
    if (!(forth ? step.apply(*records) : step.revert(*records)))
        return false;
    if (before)
        change.finish_record(records->items()[positions.front()], *before);
    ids_[member] = std::move(ids);
    return true;
}

namespace {

RecordStep::Action action_of(const QString &action)
{
    if (action == QLatin1String("add"))
        return RecordStep::Action::Added;
    if (action == QLatin1String("delete"))
        return RecordStep::Action::Deleted;
    if (action == QLatin1String("restore"))
        return RecordStep::Action::BroughtBack;
    return RecordStep::Action::Edited;
}

std::optional<QString> text_of(const std::optional<std::string> &value)
{
    return value ? std::optional<QString>(QString::fromStdString(*value)) : std::nullopt;
}

} // namespace

std::optional<std::vector<RecordStep>> SharedDocumentStore::history(const std::string &member, std::size_t position,
                                                                    QString *reason)
{
    const std::int64_t id = record_id(member, position);
    if (id == 0) {
        *reason = QStringLiteral("Kayıt sunucuda bulunamadı.");
        return std::nullopt;
    }
    std::optional<std::vector<HistoryEntry>> entries = store_->history(id, reason);
    if (!entries)
        return std::nullopt;
    std::vector<RecordStep> steps;
    for (const HistoryEntry &entry : *entries) {
        RecordStep step;
        step.action = action_of(entry.action);
        step.by = entry.by;
        step.at = entry.at;
        for (const FieldChange &field : entry.fields)
            step.fields.push_back({QString::fromStdString(field.field), text_of(field.before), text_of(field.after)});
        steps.push_back(std::move(step));
    }
    return steps;
}

void SharedDocumentStore::take_members(const QStringList &members)
{
    for (const QString &name : members) {
        const std::string key = name.toStdString();
        // None means the server has no such member, as when adding the first record failed; the
        // document keeps its own value then.
        std::optional<Json> value = store_->member_value(key);
        if (!value)
            continue;
        if (value->is_array()) {
            Moves moves;
            moves.before = std::move(ids_[key]);
            std::vector<std::int64_t> now = stored_ids(key);
            moves.now.reserve(now.size());
            for (std::size_t i = 0; i < now.size(); ++i)
                moves.now.emplace(now[i], i);
            ids_[key] = std::move(now);
            moves_[key] = std::move(moves);
        } else {
            ids_.erase(key);
        }
        document_.set(key, std::move(*value));
    }
}

// Directly connected handlers run inside the emit and can ask for moved positions there.
// Afterwards the moves would be out of date, so they are dropped.
void SharedDocumentStore::tell(const QStringList &members)
{
    Q_EMIT changed_outside(members);
    moves_.clear();
}

void SharedDocumentStore::follow(const QStringList &members)
{
    if (changing_) {
        for (const QString &name : members)
            if (!changed_meanwhile_.contains(name))
                changed_meanwhile_.push_back(name);
        return;
    }
    take_members(members);
    tell(members);
}
