#pragma once

// One reader for every command record: a record is a table of fields, each with its key, its
// place in the array form and what absence means. Objects are read by key (in the object's
// own key order, unknown keys skipped), arrays by position; the first value that cannot be
// read stops the reading with its reason.

#include "lib/json_read.h"

#include <fmt/format.h>

#include <functional>
#include <string_view>
#include <vector>

namespace vimlo {

enum class Absence {
    Required,       // needed in both forms
    NoneInObject,   // may be left out of an object (none); an array still needs its element
    Defaulted,      // may be left out of both forms (the record's initial value stays)
};

template<typename Record>
struct RecordField {
    std::string_view key;
    Absence absence;
    // Reads the field's value into the record; answers the reason when it cannot.
    std::function<std::optional<ReadError>(nlohmann::json const&, Record&)> read;
};

// A field whose value comes from one of the kind readers.
template<typename Record, typename Value, typename Member>
RecordField<Record> field(std::string_view key, Absence absence, Member Record::*member,
    Read<Value> (*reader)(nlohmann::json const&))
{
    return { key, absence, [member, reader](nlohmann::json const& value, Record& record) -> std::optional<ReadError> {
                auto read = reader(value);
                if (!read.is_ok())
                    return ReadError { read.reason() };
                record.*member = std::move(read.value());
                return std::nullopt;
            } };
}

template<typename Record>
struct RecordShape {
    std::string_view name; // "Region": gives "struct Region" and "struct Region with 4 elements"
    std::vector<RecordField<Record>> fields;
};

template<typename Record>
Read<Record> read_record(nlohmann::json const& value, RecordShape<Record> const& shape)
{
    Record record {};
    auto const& fields = shape.fields;
    if (value.is_object()) {
        std::vector<bool> seen(fields.size(), false);
        for (auto it = value.begin(); it != value.end(); ++it) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].key != it.key())
                    continue;
                if (auto error = fields[i].read(it.value(), record))
                    return *error;
                seen[i] = true;
                break;
            }
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!seen[i] && fields[i].absence == Absence::Required)
                return ReadError { fmt::format("missing field `{}`", fields[i].key) };
        }
        return record;
    }
    if (value.is_array()) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i >= value.size()) {
                if (fields[i].absence == Absence::Defaulted)
                    continue;
                return ReadError { fmt::format("invalid length {}, expected struct {} with {} elements", i,
                    shape.name, fields.size()) };
            }
            if (auto error = fields[i].read(value[i], record))
                return *error;
        }
        if (value.size() > fields.size())
            return ReadError { fmt::format("invalid length {}, expected fewer elements in array", value.size()) };
        return record;
    }
    return invalid_type(value, fmt::format("struct {}", shape.name));
}

// The same, for a record that may be null (none).
template<typename Record>
Read<std::optional<Record>> read_optional_record(nlohmann::json const& value, RecordShape<Record> const& shape)
{
    if (value.is_null())
        return std::optional<Record>();
    auto read = read_record(value, shape);
    if (!read.is_ok())
        return ReadError { read.reason() };
    return std::optional<Record>(std::move(read.value()));
}

} // namespace vimlo
