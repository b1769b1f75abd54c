// Fuzzes the voucher import: any file is either imported or refused row by
// row, never a crash, a hang or an undefined operation. Each input runs in a
// unit of work that is rolled back, so the books stay as seeded.
#include "core/app/startup.h"
#include "core/db/database.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/ledger/voucherimport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

using namespace korvessa;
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

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir folder;
    auto db = openSqliteFile(folder.filePath(u"basedb.db"_s), kConnection);
    must(db);
    must(prepareBooks(*db));
    // A second currency with decimals, a customer and a department, so that
    // more of the rules are reached.
    const QString comp = QString::fromUtf8(kSeedCompany);
    must(sql::insert(*db, u"cuery"_s,
        { { u"comp"_s, comp }, { u"cuery_no"_s, u"USD"_s }, { u"cuery_num"_s, 30.5 }, { u"cuery_dec"_s, 2 },
            { u"cuery_for"_s, u"%.2f"_s } }));
    must(sql::insert(*db, u"custom"_s, { { u"cus_no"_s, u"C001"_s }, { u"cus_name"_s, u"客戶"_s } }));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QSqlDatabase db = QSqlDatabase::database(kConnection, false);
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Transaction undo(db);
    const auto result = vouchers::importCsv(db, QString::fromUtf8(kSeedCompany), u"admin"_s, buffer);
    // A database refusal means the import built a statement the database
    // could not run: a fault of ours, whatever the file held.
    if (!result && result.refusal().kind == Refusal::Kind::Database) {
        std::fprintf(stderr, "database refusal: %s\n", qPrintable(result.refusal().text));
        std::abort();
    }
    undo.rollback();
    return 0;
}
