#pragma once

#include <QString>

namespace qc {

enum class DbKind { Sqlite, Postgres };

// Where the account database is: a PostgreSQL server when the text starts with
// postgresql:// or postgres://, otherwise a SQLite file, whatever characters its
// path holds; "sqlite:" in front marks a path explicitly.
//   /path/to/account.db, sqlite:/path/to/account.db
//   postgresql://user:password@host:port/dbname
struct ConnectionInfo {
    DbKind kind = DbKind::Sqlite;
    QString path;  // SQLite
    QString host, dbName, user, password, options;
    int port = 5432;

    static ConnectionInfo parse(const QString& connectionString);
    // The text form, without the password (for messages and the login object).
    [[nodiscard]] QString display() const;
    [[nodiscard]] QString toConnectionString() const;
};

}  // namespace qc
