// An SQLite database file opened for loading, and its prepared statements,
// each closed when it goes. Every failure is told in the library's own
// words, which name what is wrong (a full disk, a locked file, a table
// whose columns differ).
#ifndef HARVEL_BATCH_SQLITE_DATABASE_H_
#define HARVEL_BATCH_SQLITE_DATABASE_H_

#include <sqlite3.h>

#include <string>
#include <vector>

namespace harvel::batch {

class Statement {
 public:
  Statement() = default;
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return statement_; }
  void reset() {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
  sqlite3_stmt** slot() { return &statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

class Database {
 public:
  Database() = default;
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens the database file `path`, which must exist (an empty file is an
  // empty database).
  bool open(const std::string& path, std::string* error);
  bool execute(const std::string& sql, std::string* error);
  bool prepare(const std::string& sql, Statement* statement, std::string* error);
  // Runs a statement whose values are bound, and makes it ready for the next.
  bool step(Statement& statement, std::string* error);
  // The names of the tables the database holds, and the columns (name and
  // declared type) of one of them.
  bool tables(std::vector<std::string>* names, std::string* error);
  bool columns(const std::string& table, std::vector<std::string>* columns, std::string* error);
  // Closes it, reporting what the close says.
  bool close(std::string* error);

 private:
  bool failed(std::string* error);
  sqlite3* db_ = nullptr;
};

// Whether the file's first bytes are those of an SQLite database, or the
// file is empty.
bool holdsDatabase(int fd);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_SQLITE_DATABASE_H_
