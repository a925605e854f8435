#pragma once
// Finding a row of a field table by the key the command-line tool names it by.

#include <optional>
#include <string_view>

namespace kestrow {

// The `id` of the row of `table` whose key is `key`, if there is one.
template <class Table, class Id>
std::optional<Id> IdOfKey(const Table& table, std::string_view key, Id Table::value_type::*id) {
  for (const auto& row : table)
    if (key == row.key) return row.*id;
  return std::nullopt;
}

}  // namespace kestrow
