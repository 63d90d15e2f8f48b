#pragma once

#include <QString>

class QCommandLineParser;

namespace engine {
class MoxEngine115;
}

/// Where the reports' tables are, as the user gave it: `--logon sqlite:FILE`,
/// `--logon postgres://USER[:PASSWORD]@HOST[:PORT]/DATABASE` (Qt's PostgreSQL driver),
/// `--logon odbc://USER[:PASSWORD]@HOST[:PORT]/DATABASE[?driver=NAME]` (Qt's ODBC driver, the
/// ODBC driver from the site settings unless named), or `--database FILE` for a SQLite file.
/// A password left out of the URL comes from LUDMOX_PASSWORD, so it need not show in the
/// process list.
class Logon {
public:
    /// --logon and --database, which every report command takes.
    static void addOptions(QCommandLineParser& parser);
    /// Raises core::ComError with a message for the user when neither option is given, the
    /// logon does not parse or the database file does not exist.
    static Logon fromOptions(const QCommandLineParser& parser);

    /// Logs engine on; for a server, selects the SQL driver for this process first.
    void apply(engine::MoxEngine115& engine) const;

    /// The database, without the password, for messages.
    QString describe() const;

private:
    enum class Kind { File, Postgres, Odbc };

    static Logon fromUrl(Kind kind, const QString& text);

    Kind m_kind = Kind::File;
    QString m_server; // the file, or HOST[:PORT]
    QString m_database;
    QString m_user;
    QString m_password;
    QString m_odbcDriver;
};
