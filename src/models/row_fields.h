#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

namespace kinfolio {

// One JSON object's fields (key and value) in the order they were written,
// held in a flat list that is reused from one object to the next, so reading
// many objects of the same shape allocates little. A lookup starts where the
// last one was found: reading the fields in the order they were written finds
// each at once.
class RowFields {
public:
    // Forgets the fields, keeping the room they took.
    void clear();

    // Whether a field named `key` was added since the last clear. Linear for
    // a few fields; past that a set of the keys answers, so a row with very
    // many keys costs no more than a row's worth of hashing per key.
    bool contains(std::string_view key) const;

    // Adds a field (`key` is taken, left in an unspecified state) and returns
    // its value, to be filled in place while nested values arrive.
    nlohmann::json& add(std::string& key, nlohmann::json&& value);

    // The value of the field named `key`, or null when there is none (one of
    // them, unspecified which, when the key was added twice).
    const nlohmann::json* find(std::string_view key) const;

    std::size_t size() const { return count_; }

    // The fields as a JSON object (the last of a key added twice wins).
    nlohmann::json to_json() const;

    // Fields up to which `contains` scans the list.
    static constexpr std::size_t kScannedFields = 24;

private:
    struct Field {
        std::string key;
        nlohmann::json value;
    };
    std::vector<Field> fields_;  // the first count_ are in use
    std::size_t count_ = 0;
    mutable std::size_t next_ = 0;          // where the next lookup starts
    std::unordered_set<std::string> keys_;  // every key, once there are more than kScannedFields
};

}  // namespace kinfolio
