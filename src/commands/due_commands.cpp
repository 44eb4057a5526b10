/*
 * Builds due lists for one member or the whole family and stores the recurring items and schedule
 * overrides behind them. A listing reads the state's date, resolves the members through the
 * database, and joins the lists reminders::member_due_list returns for each. The first failing
 * step ends a command and its error goes back as the Result.
 */
#include "commands/due_commands.h"

#include <algorithm>

#include "due/due_list.h"
#include "reminders/due_reminder_store.h"

namespace kinfolio::commands {

namespace {

constexpr const char* kNoSuchMember = "找不到该家庭成员";

// Searches the full member list by id, so an unknown id gets its own refusal while a failed read
// keeps the database's error.
Result<FamilyMember> member_named(const Database& database, const std::string& member_id) {
    KF_TRY_ASSIGN(const std::vector<FamilyMember> members, database.get_all_members());
    const auto found = std::ranges::find(members, member_id, &FamilyMember::id);
    if (found == members.end()) {
        return fail(AppError::invalid_data(kNoSuchMember));
    }
    // Copies the record out, since the list it sits in ends with this call.
    return *found;
}

// `items` is touched once the member's list has been built, so a failure here adds nothing to it.
Result<void> append_due_list(const Database& database, const FamilyMember& member,
                             const calendar::Date& today, std::vector<DueItem>& items) {
    KF_TRY_ASSIGN(std::vector<DueItem> list, reminders::member_due_list(database, member, today));
    items.insert(items.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    return {};
}

}  // namespace

Result<std::vector<DueItem>> get_due_items(AppState& state, const std::string& member_id) {
    // Read once, so that members listed around midnight are still measured against the same day.
    const calendar::Date today = state.today();
    std::vector<DueItem> items;
    if (!member_id.empty()) {
        KF_TRY_ASSIGN(const FamilyMember member, member_named(*state.database, member_id));
        KF_TRY(append_due_list(*state.database, member, today, items));
        return items;
    }
    KF_TRY_ASSIGN(const std::vector<FamilyMember> members, state.database->get_all_members());
    // Lists are joined member by member, not merged by date: three items of the first member come
    // before two of the second. One member's failure discards what was gathered.
    for (const FamilyMember& member : members) {
        KF_TRY(append_due_list(*state.database, member, today, items));
    }
    return items;
}

Result<void> create_recurring_item(AppState& state, const RecurringItem& item) {
    // The record found is dropped; the lookup serves to refuse an unknown member before anything
    // is written.
    KF_TRY(member_named(*state.database, item.member_id));
    return state.database->create_recurring_item(item);
}

Result<void> update_recurring_item(AppState& state, const RecurringItem& item) {
    return state.database->update_recurring_item(item);
}

Result<void> set_schedule_override(AppState& state, const std::string& member_id, const std::string& item_key,
                                   bool not_applicable, const std::string& due_date,
                                   const std::string& updated_at) {
    if (!due::is_schedule_key(item_key)) {
        return fail(AppError::invalid_data("接种计划中没有这一剂：" + item_key));
    }
    // A null reason means the date is acceptable, and "" passes too.
    if (const char* reason = rules::calendar_date_or_empty(due_date)) {
        return fail(AppError::invalid_data(std::string("日期") + reason));
    }
    KF_TRY(member_named(*state.database, member_id));
    // The id is derived from the pair, so member "m1" with key "k2" gives "m1/k2" on each call.
    return state.database->save_schedule_override({.id = member_id + "/" + item_key,
                                                   .member_id = member_id,
                                                   .item_key = item_key,
                                                   .not_applicable = not_applicable,
                                                   .due_date = due_date,
                                                   .updated_at = updated_at});
}

}  // namespace kinfolio::commands
