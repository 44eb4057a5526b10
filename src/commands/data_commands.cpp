/*
 * Runs single store operations behind the lock check, for callers that use typed functions instead
 * of JSON requests. Each function wraps its store call in a lambda and hands it to guarded, which
 * either returns the lock error or runs the lambda and returns its answer as a Result. The
 * dispatcher's table calls the store directly after its own check, so a change made here does not
 * alter what the dispatcher serves.
 */
#include "commands/data_commands.h"

#include <type_traits>
#include <utility>

namespace kinfolio::commands {
namespace {

// Tells guarded whether an operation already returns a Result, so that its answer is not wrapped a
// second time: T becomes Result<T>, while Result<T> stays as it is.
template <typename T>
struct IsResult : std::false_type {};
template <typename T>
struct IsResult<Result<T>> : std::true_type {};

// Runs `operation` on the database once the lock guard lets the call through.
// The guard takes and releases the lock-state mutex before the store
// operation takes the database mutex, so the two are never held together.
// Store operations that cannot fail (their reads absorb failures) are
// wrapped into a Result.
template <typename Operation>
auto guarded(AppState& state, Operation operation) {
    using Value = decltype(operation(std::declval<Database&>()));
    using Answer = std::conditional_t<IsResult<Value>::value, Value, Result<Value>>;
    // Both returns name Answer explicitly because the deduced return type must be the same on each
    // path. On refusal the operation is not called.
    if (auto unlocked = require_unlocked(state); !unlocked) {
        return Answer(fail(unlocked.error()));
    }
    // The operation has finished by the time this returns, so the callers' lambdas may capture
    // their arguments by reference.
    return Answer(operation(*state.database));
}

}  // namespace

Result<std::vector<FamilyMember>> get_all_members(AppState& state) {
    return guarded(state, [](Database& db) { return db.get_all_members(); });
}

Result<void> create_member(AppState& state, const FamilyMember& member) {
    return guarded(state, [&](Database& db) { return db.create_member(member); });
}

Result<void> update_member(AppState& state, const FamilyMember& member) {
    return guarded(state, [&](Database& db) { return db.update_member(member); });
}

Result<void> delete_member(AppState& state, const std::string& id) {
    return guarded(state, [&](Database& db) { return db.delete_member(id); });
}

Result<std::vector<VitalSign>> get_vitals(AppState& state, const std::string& member_id) {
    return guarded(state, [&](Database& db) { return db.get_vitals_by_member(member_id); });
}

Result<void> create_vital(AppState& state, const VitalSign& vital) {
    return guarded(state, [&](Database& db) { return db.create_vital(vital); });
}

Result<void> update_vital(AppState& state, const VitalSign& vital) {
    return guarded(state, [&](Database& db) { return db.update_vital(vital); });
}

Result<void> delete_vital(AppState& state, const std::string& id) {
    return guarded(state, [&](Database& db) { return db.delete_vital(id); });
}

// Both filters are strings, so swapping them would still compile; the store takes the member id
// first, then the type.
Result<std::vector<MedicalRecord>> get_records(AppState& state, const std::string& member_id,
                                               const std::string& record_type) {
    return guarded(state, [&](Database& db) { return db.get_records_by_member(member_id, record_type); });
}

Result<void> create_record(AppState& state, const MedicalRecord& record) {
    return guarded(state, [&](Database& db) { return db.create_record(record); });
}

Result<void> update_record(AppState& state, const MedicalRecord& record) {
    return guarded(state, [&](Database& db) { return db.update_record(record); });
}

Result<void> delete_record(AppState& state, const std::string& id) {
    return guarded(state, [&](Database& db) { return db.delete_record(id); });
}

Result<HealthSummary> get_summary(AppState& state, const std::string& member_id) {
    return guarded(state, [&](Database& db) { return db.get_summary(member_id); });
}

Result<AppSettings> get_settings(AppState& state) {
    return guarded(state, [](Database& db) { return db.get_settings(); });
}

Result<void> save_settings(AppState& state, const AppSettings& settings) {
    return guarded(state, [&](Database& db) { return db.save_settings(settings); });
}

}  // namespace kinfolio::commands
