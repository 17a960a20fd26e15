#pragma once
/// A thin owner of one libpq connection and its results, for the PostgreSQL engine (PostgresStorage.h).
/// Every statement with a value in it is prepared once per connection and run with bound parameters
/// (PQexecPrepared, text format): no value is ever spliced into SQL text. Nothing here throws; a failed
/// call answers a PgResult whose ok() is false and whose Error() is libpq's one-line message.
/// A connection is used by one thread at a time.
#include <libpq-fe.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

/// One result of a statement; owns the PGresult.
class PgResult {
 public:
  PgResult() = default;
  explicit PgResult(PGresult* r, std::string error = {}) : result_(r, &PQclear), error_(std::move(error)) {}

  /// The statement completed (a command or rows).
  bool ok() const;
  /// The SQLSTATE of a failure ("23505" unique violation), empty when there is none.
  std::string SqlState() const;
  /// libpq's message, one line.
  const std::string& Error() const { return error_; }
  int Rows() const { return result_ ? PQntuples(result_.get()) : 0; }
  bool IsNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
  std::string_view Text(int row, int column) const;
  std::int64_t Int(int row, int column) const;
  /// A bytea column in hex form ("\x0a1b…") decoded; empty when it is not one.
  std::vector<std::uint8_t> Bytes(int row, int column) const;
  /// The number of rows a command touched ("INSERT 0 1" → 1).
  std::int64_t Affected() const;

 private:
  std::shared_ptr<PGresult> result_;
  std::string error_;
};

/// A statement's parameter: text, an integer, a bytea (sent as hex text) or SQL NULL.
class PgParam {
 public:
  PgParam(std::nullopt_t) : null_(true) {}
  PgParam(std::string_view text) : text_(text) {}
  PgParam(const char* text) : text_(text) {}
  PgParam(std::int64_t value) : text_(std::to_string(value)) {}
  PgParam(int value) : text_(std::to_string(value)) {}
  static PgParam Bytes(const std::uint8_t* data, std::size_t size);

  bool Null() const { return null_; }
  const std::string& Text() const { return text_; }

 private:
  PgParam() = default;
  std::string text_;
  bool null_ = false;
};

/// A prepared statement: its name on every connection, its SQL with $1… placeholders.
struct PgStatement {
  const char* name;
  const char* sql;
};

class PgConnection {
 public:
  /// Connects with a libpq URI ("postgresql:///ringguard?host=/run/…"); null with `error` set on failure.
  static std::unique_ptr<PgConnection> Open(const std::string& uri, std::string& error);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  /// Prepares the statements on this connection; false with `error` set when one is refused.
  bool Prepare(std::initializer_list<PgStatement> statements, std::string& error);
  bool Prepare(const std::vector<PgStatement>& statements, std::string& error);
  /// Runs a prepared statement with bound parameters.
  PgResult Run(const PgStatement& statement, std::initializer_list<PgParam> params);
  PgResult Run(const PgStatement& statement, const std::vector<PgParam>& params);
  /// Runs SQL that has no value in it (BEGIN, COMMIT, the schema's DDL); several statements may follow
  /// one another.
  PgResult Command(const char* sql);
  /// Runs a prepared statement and hands its rows to `row` one at a time (libpq's single-row mode), so
  /// that a million rows never sit in memory at once; the final result (ok() or the error).
  template <class F>
  PgResult Stream(const PgStatement& statement, const std::vector<PgParam>& params, F&& row);

  /// One statement of a pipelined transaction.
  struct Piped {
    const PgStatement* statement;
    std::vector<PgParam> params;
  };
  /// Sends every statement at once and then one sync (libpq's pipeline mode), so that they run as one
  /// implicit transaction in one round trip: it commits at the sync when every statement succeeded,
  /// and rolls back whole otherwise. `results` gets one result per statement (those after a failure are
  /// aborted ones); true when the transaction committed.
  bool Pipeline(const std::vector<Piped>& statements, std::vector<PgResult>& results);

  /// Reconnects a broken connection (its prepared statements are gone: prepare them again).
  bool Reset(std::string& error);

  /// The connection is up; a broken one is reopened by its owner.
  bool Healthy() const { return PQstatus(conn_) == CONNECTION_OK; }
  /// The server's process id, for the log.
  int BackendPid() const { return PQbackendPID(conn_); }

 private:
  explicit PgConnection(PGconn* conn) : conn_(conn) {}
  PgResult Wrap(PGresult* r);
  bool SendStreamed(const PgStatement& statement, const std::vector<PgParam>& params);

  PGconn* conn_;
};

template <class F>
PgResult PgConnection::Stream(const PgStatement& statement, const std::vector<PgParam>& params, F&& row) {
  if (!SendStreamed(statement, params)) return Wrap(nullptr);
  PgResult last;
  while (PGresult* r = PQgetResult(conn_)) {
    if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
      row(PgResult(r));
    } else {
      last = Wrap(r);
    }
  }
  return last;
}

}  // namespace server
