#include "logon.h"

#include "core/comerror.h"
#include "engine/moxengine115.h"
#include "engine/moxservertypes.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

core::ComError userError(const QString& text)
{
    return core::ComError(core::ErrorNumber::InvalidProcedureCall, u"ludmox"_s, text);
}

} // namespace

void Logon::addOptions(QCommandLineParser& parser)
{
    parser.addOption({ u"logon"_s,
        u"The database: sqlite:FILE, postgres://USER[:PASSWORD]@HOST[:PORT]/DATABASE or "
        u"odbc://USER[:PASSWORD]@HOST[:PORT]/DATABASE[?driver=NAME]. Without a password in "
        u"it, LUDMOX_PASSWORD gives it."_s,
        u"logon"_s });
    parser.addOption({ u"database"_s,
        u"The SQLite database file the reports read (as sqlite:FILE)."_s, u"file"_s });
}

Logon Logon::fromOptions(const QCommandLineParser& parser)
{
    if (parser.isSet(u"logon"_s) && parser.isSet(u"database"_s))
        throw userError(u"give either --logon or --database, not both"_s);
    QString file = parser.value(u"database"_s);
    const QString logon = parser.value(u"logon"_s);
    if (logon.startsWith(u"postgres://"_s, Qt::CaseInsensitive)
        || logon.startsWith(u"postgresql://"_s, Qt::CaseInsensitive))
        return fromUrl(Kind::Postgres, logon);
    if (logon.startsWith(u"odbc://"_s, Qt::CaseInsensitive))
        return fromUrl(Kind::Odbc, logon);
    if (logon.startsWith(u"sqlite:"_s, Qt::CaseInsensitive))
        file = logon.mid(7);
    else if (!logon.isEmpty())
        throw userError(
            u"--logon takes sqlite:FILE, postgres://... or odbc://..., not %1"_s.arg(logon));
    if (file.isEmpty())
        throw userError(u"give the database with --database FILE or --logon"_s);
    Logon result;
    result.m_server = QFileInfo(file).absoluteFilePath();
    if (!QFileInfo(result.m_server).isFile())
        throw userError(u"the database %1 does not exist"_s.arg(result.m_server));
    return result;
}

Logon Logon::fromUrl(Kind kind, const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString database = url.path().mid(1);
    if (!url.isValid() || url.host().isEmpty() || database.isEmpty() || database.contains(u'/'))
        throw userError(u"the logon %1 is not SCHEME://USER[:PASSWORD]@HOST[:PORT]/DATABASE"_s.arg(
            url.toDisplayString(QUrl::RemovePassword)));
    Logon result;
    result.m_kind = kind;
    result.m_server = url.port() > 0 ? u"%1:%2"_s.arg(url.host()).arg(url.port()) : url.host();
    result.m_database = database;
    result.m_user = url.userName(QUrl::FullyDecoded);
    result.m_password = url.password(QUrl::FullyDecoded);
    if (result.m_password.isEmpty())
        result.m_password = qEnvironmentVariable("LUDMOX_PASSWORD");
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (kind == Kind::Odbc && key == u"driver")
            result.m_odbcDriver = value;
        else
            throw userError(u"the logon has an unknown option %1"_s.arg(key));
    }
    return result;
}

void Logon::apply(engine::MoxEngine115& engine) const
{
    if (m_kind == Kind::File) {
        // A Jet logon names the database file as its server.
        engine.SetLogonInfo(engine::ecstMSJET, m_server, QString(), u"admin"_s, QString());
        return;
    }
    // The driver is a site setting; the command line sets it for its own process only.
    qputenv("LUDMOX_SERVER_DRIVER", m_kind == Kind::Postgres ? "QPSQL" : "QODBC");
    if (!m_odbcDriver.isEmpty())
        qputenv("LUDMOX_ODBC_DRIVER", m_odbcDriver.toUtf8());
    engine.SetLogonInfo(engine::ecstMSSQL, m_server, m_database, m_user, m_password);
}

QString Logon::describe() const
{
    if (m_kind == Kind::File)
        return m_server;
    return u"%1 on %2"_s.arg(m_database, m_server);
}
