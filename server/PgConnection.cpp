/*
 * Runs prepared statements over one libpq connection and turns each outcome into a PgResult that
 * owns its PGresult. Open connects, Prepare registers the statements by name, and Run, Stream and
 * Pipeline then refer to those names, so preparing must come first, and again after Reset. Wrap is
 * where results get their error text. Values travel as text both ways, with bytea in hex.
 */
#include "server/PgConnection.h"

#include <charconv>
#include <cstring>

namespace server {
namespace {

/// libpq's messages end with a newline and may run over several lines: the first line is the one.
std::string OneLine(const char* message) {
  // Line breaks inside the message become spaces; the trailing ones are dropped first so that no
  // blank is left at the end. The result is never empty, so an error always has some text.
  std::string s = message ? message : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  for (char& c : s) {
    if (c == '\n' || c == '\t') c = ' ';
  }
  return s.empty() ? std::string("no answer from the database") : s;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A row delivered in single-row mode has a status of its own and is not ok() by this test; in
// Stream, only the final result tells success.
bool PgResult::ok() const {
  if (!result_) return false;
  const ExecStatusType s = PQresultStatus(result_.get());
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

std::string PgResult::SqlState() const {
  if (!result_) return {};
  const char* state = PQresultErrorField(result_.get(), PG_DIAG_SQLSTATE);
  return state ? state : "";
}

// The view points into the PGresult and lasts as long as some copy of this PgResult holds it. SQL
// NULL reads as empty text, so ask IsNull where the difference matters.
std::string_view PgResult::Text(int row, int column) const {
  return {PQgetvalue(result_.get(), row, column),
          static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
}

// from_chars leaves v alone on failure, so NULL, text that is no number and a value beyond 64 bits
// all read as 0.
std::int64_t PgResult::Int(int row, int column) const {
  const std::string_view t = Text(row, column);
  std::int64_t v = 0;
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

std::vector<std::uint8_t> PgResult::Bytes(int row, int column) const {
  const std::string_view t = Text(row, column);
  std::vector<std::uint8_t> out;
  // The text must be "\x" and then pairs of digits: "\x0aff" has 6 characters and gives the 2
  // bytes 10 and 255. One bad digit empties the whole answer rather than cutting it short.
  if (t.size() < 2 || t[0] != '\\' || t[1] != 'x' || t.size() % 2 != 0) return out;
  out.reserve((t.size() - 2) / 2);
  for (std::size_t i = 2; i + 1 < t.size(); i += 2) {
    const int hi = HexValue(t[i]);
    const int lo = HexValue(t[i + 1]);
    if (hi < 0 || lo < 0) return {};
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

// libpq gives an empty string for commands that touch no rows, which leaves 0.
std::int64_t PgResult::Affected() const {
  if (!result_) return 0;
  const char* n = PQcmdTuples(result_.get());
  std::int64_t v = 0;
  if (n) std::from_chars(n, n + std::strlen(n), v);
  return v;
}

// The reverse of PgResult::Bytes: 0a ff becomes "\x0aff". As hex text, a zero byte cannot end the
// C string that libpq is handed.
PgParam PgParam::Bytes(const std::uint8_t* data, std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  PgParam p;
  p.text_.reserve(2 + size * 2);
  p.text_ += "\\x";
  for (std::size_t i = 0; i < size; ++i) {
    p.text_ += kHex[data[i] >> 4];
    p.text_ += kHex[data[i] & 15];
  }
  return p;
}

std::unique_ptr<PgConnection> PgConnection::Open(const std::string& uri, std::string& error) {
  PGconn* conn = PQconnectdb(uri.c_str());
  if (conn == nullptr) {
    error = "cannot connect to PostgreSQL: out of memory";
    return nullptr;
  }
  // A failed attempt still yields a PGconn, which must be finished. Its message is copied first,
  // since PQfinish frees it.
  if (PQstatus(conn) != CONNECTION_OK) {
    error = "cannot connect to PostgreSQL: " + OneLine(PQerrorMessage(conn));
    PQfinish(conn);
    return nullptr;
  }
  // Notices ("relation already exists, skipping") are not for the server's log.
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  return std::unique_ptr<PgConnection>(new PgConnection(conn));
}

PgConnection::~PgConnection() {
  PQfinish(conn_);
}

// Takes ownership of `r`. With no result at all, the reason can only be read from the connection.
PgResult PgConnection::Wrap(PGresult* r) {
  if (r == nullptr) return PgResult(nullptr, OneLine(PQerrorMessage(conn_)));
  const ExecStatusType s = PQresultStatus(r);
  if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return PgResult(r);
  return PgResult(r, OneLine(PQresultErrorMessage(r)));
}

bool PgConnection::Prepare(std::initializer_list<PgStatement> statements, std::string& error) {
  return Prepare(std::vector<PgStatement>(statements), error);
}

bool PgConnection::Prepare(const std::vector<PgStatement>& statements, std::string& error) {
  for (const PgStatement& s : statements) {
    // No parameter types are given, so the server infers them from the SQL.
    PgResult r = Wrap(PQprepare(conn_, s.name, s.sql, 0, nullptr));
    if (!r.ok()) {
      error = std::string("cannot prepare ") + s.name + ": " + r.Error();
      return false;
    }
  }
  return true;
}

PgResult PgConnection::Run(const PgStatement& statement, std::initializer_list<PgParam> params) {
  return Run(statement, std::vector<PgParam>(params));
}

PgResult PgConnection::Run(const PgStatement& statement, const std::vector<PgParam>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  // The pointers borrow from `params`, which must outlive the call. A null pointer is SQL NULL,
  // and the position gives the placeholder: the first value is $1.
  for (const PgParam& p : params) values.push_back(p.Null() ? nullptr : p.Text().c_str());
  return Wrap(PQexecPrepared(conn_, statement.name, static_cast<int>(values.size()), values.data(), nullptr,
                             nullptr, 0));
}

PgResult PgConnection::Command(const char* sql) {
  // With several statements PQexec returns the last result only; a failing one ends the run, so
  // its error is the result seen.
  return Wrap(PQexec(conn_, sql));
}

bool PgConnection::SendStreamed(const PgStatement& statement, const std::vector<PgParam>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const PgParam& p : params) values.push_back(p.Null() ? nullptr : p.Text().c_str());
  if (!PQsendQueryPrepared(conn_, statement.name, static_cast<int>(values.size()), values.data(), nullptr,
                           nullptr, 0))
    return false;
  // Must come right after the send and before the first PQgetResult. The caller then reads until
  // null, as Stream does, or the connection takes no further command.
  PQsetSingleRowMode(conn_);
  return true;
}

bool PgConnection::Pipeline(const std::vector<Piped>& statements, std::vector<PgResult>& results) {
  results.clear();
  if (!PQenterPipelineMode(conn_)) {
    results.assign(statements.size(), Wrap(nullptr));
    return false;
  }
  bool sent = true;
  for (const Piped& p : statements) {
    std::vector<const char*> values;
    values.reserve(p.params.size());
    for (const PgParam& v : p.params) values.push_back(v.Null() ? nullptr : v.Text().c_str());
    // Once a send fails, the rest are not sent. libpq copies the values into its own buffer, so
    // `values` may go at the end of each turn.
    sent = sent && PQsendQueryPrepared(conn_, p.statement->name, static_cast<int>(values.size()),
                                       values.data(), nullptr, nullptr, 0) == 1;
  }
  sent = sent && PQpipelineSync(conn_) == 1;
  bool ok = sent;
  if (sent) {
    // Each statement's result is followed by a null; the sync's own result ends the pipeline.
    for (std::size_t i = 0; i < statements.size(); ++i) {
      PgResult r = Wrap(PQgetResult(conn_));
      while (PGresult* extra = PQgetResult(conn_)) PQclear(extra);
      ok = ok && r.ok();
      results.push_back(std::move(r));
    }
    PGresult* sync = PQgetResult(conn_);
    // Without the sync's own result there is no proof of the commit, even if every statement
    // looked fine.
    ok = ok && sync != nullptr && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
  }
  // libpq refuses to leave pipeline mode while results are unread, which is why they are all
  // fetched first. The fill below then keeps one result per statement, so callers may index by
  // statement.
  if (PQexitPipelineMode(conn_) != 1) ok = false;
  while (results.size() < statements.size()) results.push_back(Wrap(nullptr));
  return ok;
}

bool PgConnection::Reset(std::string& error) {
  // Reconnects with the same parameters inside the same PGconn, so conn_ stays valid whether or
  // not it succeeds.
  PQreset(conn_);
  if (PQstatus(conn_) == CONNECTION_OK) return true;
  error = "cannot reconnect to PostgreSQL: " + OneLine(PQerrorMessage(conn_));
  return false;
}

}  // namespace server
