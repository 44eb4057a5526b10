#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "models/field_rules.h"
#include "models/record_fields.h"

namespace kinfolio {

// One row a search found. `kind` is a word of rules::kSearchHitKinds (which
// table it is from), `id` its id, `member_id` and `member_name` whose it is,
// `title` and `date` its own, and `snippet` a short piece of the text that
// matched (empty when the match is not in one piece of text). `opens` (a
// word of rules::kSearchOpenKinds) and `opens_id` name what the page opens
// for it: the row itself, or for a file the record that holds it.
struct SearchHit {
    std::string kind;
    std::string id;
    std::string member_id;
    std::string member_name;
    std::string title;
    std::string snippet;
    std::string date;
    std::string opens;
    std::string opens_id;

    bool operator==(const SearchHit&) const = default;
};

// Written only (the search's answer).
template <>
struct Description<SearchHit> {
    static constexpr std::string_view name = "SearchHit";
    static constexpr auto fields = std::make_tuple(
        field("kind", &SearchHit::kind, Written::Always, Presence::Required, rules::kSearchHitKinds),
        field("id", &SearchHit::id), field("member_id", &SearchHit::member_id),
        field("member_name", &SearchHit::member_name), field("title", &SearchHit::title),
        field("snippet", &SearchHit::snippet), field("date", &SearchHit::date),
        field("opens", &SearchHit::opens, Written::Always, Presence::Required, rules::kSearchOpenKinds),
        field("opens_id", &SearchHit::opens_id));
};

}  // namespace kinfolio
