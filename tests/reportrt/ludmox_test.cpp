#include "layoutfixture.h"
#include "ludmox/version.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace reportrt::layouttest {
namespace {

struct Outcome {
    int exitCode = -1;
    QString output;
    QString errors;
};

Outcome ludmox(const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("LUDMOX_CLI"), arguments);
    process.waitForFinished(300000);
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

TEST(Ludmox, ExportsEverySampleReport)
{
    QTemporaryDir out;
    const Outcome result = ludmox({ u"export"_s, u"--database"_s, sampleDatabase(), u"--output"_s,
        out.path(), u"--reports"_s, examplesFolder() + u"/reports"_s });
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    const QStringList pdfs = QDir(out.path()).entryList({ u"*.pdf"_s }, QDir::Files, QDir::Name);
    EXPECT_EQ(pdfs,
        (QStringList { u"customer-orders.pdf"_s, u"invoice.pdf"_s, u"orders-by-customer.pdf"_s,
            u"sales-by-country.pdf"_s }));
    for (const QString& pdf : pdfs) {
        EXPECT_TRUE(qpdfCheck(QDir(out.path()).filePath(pdf))) << pdf.toStdString();
        EXPECT_TRUE(result.output.contains(pdf)) << result.output.toStdString();
    }
}

TEST(Ludmox, TakesParametersAndReportsBadInput)
{
    QTemporaryDir out;
    const QString invoice = examplesFolder() + u"/reports/invoice.rpt"_s;
    const Outcome ok = ludmox({ u"export"_s, u"--database"_s, sampleDatabase(), u"--output"_s,
        out.path(), u"--param"_s, u"FromOrder=20"_s, u"--param"_s, u"ToOrder=21"_s, invoice });
    ASSERT_EQ(ok.exitCode, 0) << ok.errors.toStdString();
    EXPECT_EQ(pdfPageCount(QDir(out.path()).filePath(u"invoice.pdf"_s)), 2);

    struct Case {
        QStringList arguments;
        int exitCode;
        QString message;
    };
    const Case cases[] = {
        { { u"frobnicate"_s }, 2, u"unknown command"_s },
        { { u"export"_s, u"--database"_s, out.filePath(u"none.db"_s), u"--output"_s, out.path() },
            2, u"does not exist"_s },
        { { u"export"_s, u"--database"_s, sampleDatabase(), u"--output"_s, out.path(), u"--param"_s,
              u"Nope=1"_s, invoice },
            1, u"no parameter Nope"_s },
        { { u"export"_s, u"--database"_s, sampleDatabase(), u"--output"_s, out.path(),
              out.filePath(u"missing.rpt"_s) },
            1, u"does not exist"_s },
    };
    for (const Case& c : cases) {
        const Outcome result = ludmox(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(result.errors.contains(c.message)) << result.errors.toStdString();
    }
}

QByteArray head(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

QStringList everyEntry(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(Ludmox, ExportsThroughTheReportObjectInEveryFormat)
{
    struct Case {
        QString format;
        QString file;
        QByteArray magic;
    };
    // XLSX is a zip package; HTML starts with its doctype.
    const Case cases[] = {
        { u"pdf"_s, u"sales-by-country.pdf"_s, "%PDF" },
        { u"xlsx"_s, u"sales-by-country.xlsx"_s, "PK" },
        { u"html"_s, u"sales-by-country.html"_s, "<!DOCTYPE html" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        QTemporaryDir out;
        const Outcome result = ludmox(
            { u"export"_s, examplesFolder() + u"/reports/sales-by-country.rpt"_s, u"--format"_s,
                c.format, u"--output"_s, out.path(), u"--database"_s, sampleDatabase() });
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_TRUE(
            head(out.filePath(c.file), c.magic.size()).compare(c.magic, Qt::CaseInsensitive) == 0);
        EXPECT_EQ(everyEntry(out.path()), QStringList { c.file }) << "nothing staged is left";
        // Standard error is no terminal here: no progress line.
        EXPECT_FALSE(result.errors.contains(u'\r')) << result.errors.toStdString();
    }
}

TEST(Ludmox, AnswersVersionAndLogsOnToAFileByUrl)
{
    const Outcome version = ludmox({ u"--version"_s });
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.trimmed(), QStringLiteral("ludmox " LUDMOX_VERSION_STRING));

    QTemporaryDir out;
    const Outcome ok = ludmox({ u"export"_s, examplesFolder() + u"/reports/sales-by-country.rpt"_s,
        u"--output"_s, out.path(), u"--logon"_s, u"sqlite:"_s + sampleDatabase() });
    ASSERT_EQ(ok.exitCode, 0) << ok.errors.toStdString();
    EXPECT_TRUE(qpdfCheck(out.filePath(u"sales-by-country.pdf"_s)));
}

TEST(Ludmox, AFailedExportKeepsTheOldFile)
{
    QTemporaryDir out;
    const QString target = out.filePath(u"sales-by-country.pdf"_s);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old file");
    old.close();
    QFile::setPermissions(target, QFileDevice::ReadOwner);
    const QString report = examplesFolder() + u"/reports/sales-by-country.rpt"_s;

    const Outcome failed = ludmox({ u"export"_s, report, u"--output"_s, out.path(), u"--database"_s,
        sampleDatabase(), u"--selection"_s, u"{Orders.NoSuchField} = 1"_s });
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.errors.count(u"ludmox:"_s), 1) << failed.errors.toStdString();
    EXPECT_TRUE(failed.errors.contains(u"NoSuchField"_s)) << "the cause, not a generic error";
    EXPECT_EQ(head(target, 100), QByteArray("old file"));
    EXPECT_EQ(everyEntry(out.path()), QStringList { u"sales-by-country.pdf"_s });

    // A read-only target is replaced by a complete export.
    const Outcome ok = ludmox(
        { u"export"_s, report, u"--output"_s, out.path(), u"--database"_s, sampleDatabase() });
    ASSERT_EQ(ok.exitCode, 0) << ok.errors.toStdString();
    EXPECT_TRUE(qpdfCheck(target));
}

TEST(Ludmox, RefusesIncompleteCommandLines)
{
    QTemporaryDir out;
    const QString invoice = examplesFolder() + u"/reports/invoice.rpt"_s;
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        QString message;
    };
    const Case cases[] = {
        { "unknown format",
            { u"export"_s, invoice, u"--format"_s, u"doc"_s, u"--output"_s, out.path(),
                u"--database"_s, sampleDatabase() },
            2, u"unknown format doc"_s },
        { "no database", { u"export"_s, invoice, u"--output"_s, out.path() }, 2, u"--database"_s },
        { "unknown option", { u"export"_s, u"--colour"_s, u"red"_s }, 2, u"colour"_s },
        { "logon of an unknown kind",
            { u"export"_s, invoice, u"--output"_s, out.path(), u"--logon"_s, u"mysql://h/db"_s }, 2,
            u"--logon takes"_s },
        { "server logon without a database",
            { u"export"_s, invoice, u"--output"_s, out.path(), u"--logon"_s,
                u"postgres://user:secret@db.example.com:5432"_s },
            2, u"USER[:PASSWORD]@HOST"_s },
        { "server logon with an unknown option",
            { u"export"_s, invoice, u"--output"_s, out.path(), u"--logon"_s,
                u"postgres://user@db.example.com/shop?sslmode=require"_s },
            2, u"unknown option sslmode"_s },
        { "logon and database both",
            { u"export"_s, invoice, u"--output"_s, out.path(), u"--logon"_s,
                u"sqlite:"_s + sampleDatabase(), u"--database"_s, sampleDatabase() },
            2, u"not both"_s },
        { "print without a database", { u"print"_s, invoice }, 2, u"--database"_s },
        { "mail without recipients", { u"mail"_s, invoice, u"--database"_s, sampleDatabase() }, 2,
            u"--to"_s },
        { "mail of two reports",
            { u"mail"_s, invoice, invoice, u"--to"_s, u"a@example.com"_s, u"--database"_s,
                sampleDatabase() },
            2, u"one report"_s },
        { "mail with a path as attachment name",
            { u"mail"_s, invoice, u"--to"_s, u"a@example.com"_s, u"--attachment"_s, u"../x"_s,
                u"--database"_s, sampleDatabase() },
            1, u"not a file name"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome result = ludmox(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errors.toStdString();
        EXPECT_TRUE(result.errors.contains(c.message)) << result.errors.toStdString();
    }
    // No message may show a password given in a logon.
    const Outcome hidden = ludmox({ u"export"_s, invoice, u"--output"_s, out.path(), u"--logon"_s,
        u"postgres://user:secret@db.example.com:5432"_s });
    EXPECT_FALSE(hidden.errors.contains(u"secret"_s)) << hidden.errors.toStdString();
    const Outcome help = ludmox({ u"export"_s, u"--help"_s });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.contains(u"--format"_s)) << help.output.toStdString();
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

TEST(Ludmox, MailsToTheOutboxWithoutAServer)
{
    QTemporaryDir outbox;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"LUDMOX_SMTP_URL"_s);
    environment.insert(u"LUDMOX_OUTBOX"_s, outbox.path());
    const Outcome result = ludmox(
        { u"mail"_s, examplesFolder() + u"/reports/sales-by-country.rpt"_s, u"--to"_s,
            u"ann@example.com"_s, u"--subject"_s, u"Sales"_s, u"--database"_s, sampleDatabase() },
        environment);
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_EQ(QDir(outbox.path()).entryList({ u"*.eml"_s }, QDir::Files).size(), 1);
}

} // namespace
} // namespace reportrt::layouttest
