#include "fuzzbooks.h"

#include "core/app/startup.h"
#include "core/db/database.h"
#include "core/db/seed.h"
#include "core/db/sql.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace korvessa::fuzz {

using namespace Qt::StringLiterals;

namespace {

const QString kConnection = u"fuzz"_s;

void must(const Status& s)
{
    if (!s) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(s.refusal().text));
        std::abort();
    }
}

} // namespace

QString company() { return QString::fromUtf8(kSeedCompany); }

QSqlDatabase books() { return QSqlDatabase::database(kConnection, false); }

void prepare(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir folder;
    auto db = openSqliteFile(folder.filePath(u"basedb.db"_s), kConnection);
    must(db);
    must(prepareBooks(*db));
    const QString comp = company();
    must(sql::insert(*db, u"cuery"_s,
        { { u"comp"_s, comp }, { u"cuery_no"_s, u"USD"_s }, { u"cuery_num"_s, 30.5 }, { u"cuery_dec"_s, 2 },
            { u"cuery_for"_s, u"%.2f"_s } }));
    must(sql::insert(*db, u"custom"_s, { { u"cus_no"_s, u"C001"_s }, { u"cus_name"_s, u"客戶"_s } }));
    for (const auto& [no, currency] : { std::pair(u"01"_s, u"NT"_s), std::pair(u"03"_s, u"USD"_s) }) {
        must(sql::insert(*db, u"bank"_s,
            { { u"comp"_s, comp }, { u"bank_no"_s, no }, { u"bank_name"_s, QString(u"銀行"_s + no) },
                { u"bank_acc"_s, QString(u"A-"_s + no) }, { u"bank_cur"_s, currency } }));
    }
}

void runRolledBack(const uint8_t* data, size_t size, const std::function<Status(QIODevice&)>& import)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Transaction undo(books());
    const Status s = import(buffer);
    if (!s && s.refusal().kind == Refusal::Kind::Database) {
        std::fprintf(stderr, "database refusal: %s\n", qPrintable(s.refusal().text));
        std::abort();
    }
    undo.rollback();
}

} // namespace korvessa::fuzz
