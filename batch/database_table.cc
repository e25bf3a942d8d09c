#include "batch/database_table.h"

namespace harvel::batch {

const char* sqlTypeOf(types::ValueKind kind) {
  switch (kind) {
    case types::ValueKind::kInteger:
    case types::ValueKind::kBoolean:
      return "INTEGER";
    case types::ValueKind::kDecimal:
      return "REAL";
    case types::ValueKind::kText:
    case types::ValueKind::kDate:
    case types::ValueKind::kTime:
      break;
  }
  return "TEXT";
}

std::string quotedName(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

std::string createTableSql(const DatabaseTable& table) {
  std::string sql = "CREATE TABLE IF NOT EXISTS " + quotedName(table.name) + " (" + quotedName(kFileColumn) +
                    " TEXT NOT NULL, " + quotedName(kRowColumn) + " INTEGER NOT NULL";
  if (table.withLine) sql += ", " + quotedName(kLineColumn) + " INTEGER NOT NULL";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    sql += ", " + quotedName(table.columns[i]) + " " + sqlTypeOf(table.types[i].kind);
  }
  return sql + ")";
}

std::string createRejectsSql() {
  return std::string("CREATE TABLE IF NOT EXISTS ") + quotedName(kRejectsTable) +
         " (\"table\" TEXT NOT NULL, \"file\" TEXT NOT NULL, \"row\" INTEGER NOT NULL, \"column\" TEXT NOT NULL,"
         " \"text\" BLOB NOT NULL, \"problem\" TEXT NOT NULL)";
}

std::string createUnmatchedSql() {
  return std::string("CREATE TABLE IF NOT EXISTS ") + quotedName(kUnmatchedTable) +
         " (\"file\" TEXT NOT NULL, \"line\" INTEGER NOT NULL, \"text\" BLOB NOT NULL)";
}

std::string insertSql(const DatabaseTable& table) {
  std::string sql = "INSERT INTO " + quotedName(table.name) + " VALUES (?, ?";
  if (table.withLine) sql += ", ?";
  for (std::size_t i = 0; i < table.columns.size(); ++i) sql += ", ?";
  return sql + ")";
}

std::string insertRejectSql() {
  return std::string("INSERT INTO ") + quotedName(kRejectsTable) + " VALUES (?, ?, ?, ?, ?, ?)";
}

std::string insertUnmatchedSql() { return std::string("INSERT INTO ") + quotedName(kUnmatchedTable) + " VALUES (?, ?, ?)"; }

std::vector<std::string> declaredColumns(const DatabaseTable& table) {
  std::vector<std::string> columns = {std::string(kFileColumn) + " TEXT", std::string(kRowColumn) + " INTEGER"};
  if (table.withLine) columns.push_back(std::string(kLineColumn) + " INTEGER");
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    columns.push_back(table.columns[i] + " " + sqlTypeOf(table.types[i].kind));
  }
  return columns;
}

std::string tableNameOf(const std::string& layoutPath) {
  const std::size_t slash = layoutPath.find_last_of('/');
  std::string name = slash == std::string::npos ? layoutPath : layoutPath.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name.empty() ? "records" : name;
}

}  // namespace harvel::batch
