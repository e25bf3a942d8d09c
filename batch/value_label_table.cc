/*
 * Writes the value labels of the loaded tables into a table of their own, through one prepared
 * insert that is bound and stepped again for each label. Codes are first read by their column's
 * type and bound in a matching SQLite type, so that they compare equal to the column's values.
 */
#include "batch/value_label_table.h"

#include "types/typed_value.h"

namespace harvel::batch {

bool hasValueLabels(const std::vector<DatabaseTable>& tables) {
  for (const DatabaseTable& table : tables) {
    for (const types::FieldType& type : table.types) {
      if (!type.labels.empty()) return true;
    }
  }
  return false;
}

bool storeValueLabels(Database& db, const std::vector<DatabaseTable>& tables, std::string* error) {
  // "value" has no declared type, so SQLite keeps each code as it was bound, integer, real or
  // text, without converting it. Two codes of a column that read as the same number share a key,
  // and the later label wins.
  const std::string create = std::string("CREATE TABLE IF NOT EXISTS ") + quotedName(kLabelsTable) +
                             " (\"table\" TEXT NOT NULL, \"column\" TEXT NOT NULL, \"value\" NOT NULL,"
                             " \"label\" TEXT NOT NULL, PRIMARY KEY (\"table\", \"column\", \"value\"))";
  Statement insert;
  if (!db.execute(create, error) ||
      !db.prepare("INSERT OR REPLACE INTO " + quotedName(kLabelsTable) + " VALUES (?, ?, ?, ?)", &insert, error)) {
    return false;
  }
  std::string written;
  for (const DatabaseTable& table : tables) {
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      const types::FieldType& type = table.types[i];
      for (const types::ValueLabel& label : type.labels) {
        sqlite3_stmt* statement = insert.get();
        // SQLITE_STATIC makes no copy, which works because these strings belong to `tables` and
        // outlive the step.
        sqlite3_bind_text(statement, 1, table.name.data(), static_cast<int>(table.name.size()), SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, table.columns[i].data(), static_cast<int>(table.columns[i].size()),
                          SQLITE_STATIC);
        if (type.kind == types::ValueKind::kText) {
          sqlite3_bind_text(statement, 3, label.code.data(), static_cast<int>(label.code.size()), SQLITE_STATIC);
        } else {
          const types::Value value = types::readLabelCode(type, label.code);
          // The table and column bound above do no harm when a label is skipped, as the next one
          // binds all four values again before stepping.
          if (value.state != types::ValueState::kValue) continue;
          if (type.kind == types::ValueKind::kInteger || type.kind == types::ValueKind::kBoolean) {
            sqlite3_bind_int64(statement, 3, value.number);
          } else if (type.kind == types::ValueKind::kDecimal) {
            sqlite3_bind_double(statement, 3, types::decimalAsDouble(value));
          } else {
            written.clear();
            types::appendValueText(type.kind, value, written);
            // `written` is cleared and reused for later labels, so SQLite is told to take its own
            // copy.
            sqlite3_bind_text(statement, 3, written.data(), static_cast<int>(written.size()), SQLITE_TRANSIENT);
          }
        }
        sqlite3_bind_text(statement, 4, label.label.data(), static_cast<int>(label.label.size()), SQLITE_STATIC);
        // A failure stops at once; no transaction is begun here, so undoing the labels already
        // stored is up to the caller.
        if (!db.step(insert, error)) return false;
      }
    }
  }
  return true;
}

}  // namespace harvel::batch
