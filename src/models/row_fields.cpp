/*
 * Stores one object's fields in slots that outlive it: `clear` resets the count, and `add`
 * overwrites old slots before it grows the list. `find` moves a cursor even though it is const, so
 * one list must not be read by two threads at once.
 */
#include "models/row_fields.h"

#include <utility>

namespace kinfolio {

void RowFields::clear() {
    count_ = 0;
    next_ = 0;
    keys_.clear();
}

bool RowFields::contains(std::string_view key) const {
    if (count_ > kScannedFields) {
        return keys_.contains(std::string(key));
    }
    for (std::size_t index = 0; index < count_; ++index) {
        if (fields_[index].key == key) {
            return true;
        }
    }
    return false;
}

nlohmann::json& RowFields::add(std::string& key, nlohmann::json&& value) {
    if (count_ == fields_.size()) {
        fields_.emplace_back();
    }
    Field& field = fields_[count_];
    // Swapping hands the slot's old string to the caller, whose next key can reuse its buffer.
    field.key.swap(key);
    field.value = std::move(value);
    ++count_;
    // The 25th field is the first past the scan limit, so all 25 keys enter the set together;
    // later fields add just their own.
    if (count_ == kScannedFields + 1) {
        for (std::size_t index = 0; index < count_; ++index) {
            keys_.insert(fields_[index].key);
        }
    } else if (count_ > kScannedFields + 1) {
        keys_.insert(field.key);
    }
    // The reference holds until a later `add` makes the list grow.
    return field.value;
}

const nlohmann::json* RowFields::find(std::string_view key) const {
    for (std::size_t index = next_; index < count_; ++index) {
        if (fields_[index].key == key) {
            next_ = index + 1;
            return &fields_[index].value;
        }
    }
    // Wraps round to the fields before the cursor, so keys out of order are still found.
    for (std::size_t index = 0; index < next_ && index < count_; ++index) {
        if (fields_[index].key == key) {
            next_ = index + 1;
            return &fields_[index].value;
        }
    }
    return nullptr;
}

nlohmann::json RowFields::to_json() const {
    nlohmann::json object = nlohmann::json::object();
    for (std::size_t index = 0; index < count_; ++index) {
        object[fields_[index].key] = fields_[index].value;
    }
    return object;
}

}  // namespace kinfolio
