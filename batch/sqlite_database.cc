#include "batch/sqlite_database.h"

#include <unistd.h>

#include <cstring>

#include "textio/files/full_io.h"

namespace harvel::batch {

bool Database::failed(std::string* error) {
  *error = db_ != nullptr ? sqlite3_errmsg(db_) : "no memory for the database";
  return false;
}

bool Database::open(const std::string& path, std::string* error) {
  // The library's count of the memory it holds takes a lock on every
  // allocation of every row, and nothing here reads it. Set before the
  // library starts; once it has, the setting is refused and changes nothing.
  static const int uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  static_cast<void>(uncounted);
  // One thread uses the connection: the library's own locks would only cost.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    return failed(error);
  }
  // Another writer of the same database is waited for a while, not failed at once.
  sqlite3_busy_timeout(db_, 5000);
  return true;
}

bool Database::execute(const std::string& sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  *error = message != nullptr ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return false;
}

bool Database::prepare(const std::string& sql, Statement* statement, std::string* error) {
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), statement->slot(), nullptr) != SQLITE_OK) {
    return failed(error);
  }
  return true;
}

bool Database::step(Statement& statement, std::string* error) {
  const int done = sqlite3_step(statement.get());
  sqlite3_reset(statement.get());
  if (done != SQLITE_DONE && done != SQLITE_ROW) return failed(error);
  return true;
}

bool Database::tables(std::vector<std::string>* names, std::string* error) {
  Statement list;
  if (!prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", &list, error)) return false;
  int row;
  while ((row = sqlite3_step(list.get())) == SQLITE_ROW) {
    names->emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0)));
  }
  if (row != SQLITE_DONE) return failed(error);
  return true;
}

bool Database::columns(const std::string& table, std::vector<std::string>* columns, std::string* error) {
  Statement list;
  if (!prepare("SELECT name, type FROM pragma_table_info(?)", &list, error)) return false;
  sqlite3_bind_text(list.get(), 1, table.data(), static_cast<int>(table.size()), SQLITE_STATIC);
  int row;
  while ((row = sqlite3_step(list.get())) == SQLITE_ROW) {
    columns->push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0))) + " " +
                       reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 1)));
  }
  if (row != SQLITE_DONE) return failed(error);
  return true;
}

bool Database::close(std::string* error) {
  if (sqlite3_close(db_) != SQLITE_OK) return failed(error);
  db_ = nullptr;
  return true;
}

bool holdsDatabase(int fd) {
  static const char kMagic[] = "SQLite format 3";  // and its byte 0: 16 bytes
  char start[16];
  std::size_t got = 0;
  if (readFully(fd, start, sizeof start, &got) != 0) return false;
  return got == 0 || (got == sizeof start && std::memcmp(start, kMagic, sizeof start) == 0);
}

}  // namespace harvel::batch
