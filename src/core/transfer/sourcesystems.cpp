/*
 * Describes the family of source systems and opens and builds their SQLite files. A fixed table
 * lists each system's role, folder, list entry and pages; other functions derive from it the kinds
 * and settings group of each page, where each database lies beside the program, and which systems
 * are installed. SourceConnection keeps at most one connection registered under a generated name,
 * and open() fully tries a new one before dropping the old. sourceTables() and
 * createSourceDatabase() describe and build a database holding every table a source needs.
 * gregorianDate() turns document dates that may carry a Republic-of-China year into Gregorian
 * ones.
 */
#include "core/transfer/sourcesystems.h"

#include "core/common/dates.h"
#include "core/db/database.h"
#include "core/db/sql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace korvessa::othersystems {

using namespace Qt::StringLiterals;

namespace {

const QString kCaption = u"資料錯誤"_s;
const QString kCannotConnect = u"無法連結轉入資料庫，請重新確認路徑！"_s;

} // namespace

const QList<SourceSystem>& systems()
{
    using P = Page;
    // A function-local static built once on first call and never changed afterwards, so the
    // pointers that systemByFolder, systemByEntry and installed() hand out stay valid for the rest
    // of the program.
    static const QList<SourceSystem> list = {
        { Role::Shop, u"shop"_s, u"門市Korvessa"_s, { P::Stock, P::Accounts } },
        { Role::Repair, u"repair"_s, u"維修Korvessa"_s, { P::Stock, P::Accounts, P::Service } },
        { Role::Community, u"community"_s, u"社區Korvessa"_s, { P::Accounts, P::Community } },
        { Role::Sales, u"sales"_s, u"銷售Korvessa"_s, { P::Stock, P::Accounts, P::Service, P::Prepayment } },
        { Role::Membership, u"member"_s, u"會員Korvessa"_s, { P::Service, P::Prepayment } },
        { Role::Furniture, u"furniture"_s, u"傢俱Korvessa"_s, { P::Stock, P::Accounts } },
        { Role::Apparel, u"apparel"_s, u"服飾Korvessa"_s, { P::Stock, P::Accounts } },
        { Role::Kindergarten, u"kindergarten"_s, u"幼教Korvessa"_s, { P::Stock, P::Accounts, P::Monthly } },
        { Role::Booking, u"booking"_s, u"訂房Korvessa"_s, { P::Booking } },
        { Role::Care, u"care"_s, u"安養Korvessa"_s, { P::Stock, P::Accounts, P::Service, P::Monthly } },
        { Role::Freight, u"freight"_s, u"貨運Korvessa"_s, { P::Accounts, P::Freight } },
        { Role::Florist, u"florist"_s, u"花店Korvessa"_s, { P::Stock, P::Accounts } },
        { Role::CarRental, u"carrental"_s, u"租車Korvessa"_s, { P::Accounts, P::Freight } },
        { Role::Leasing, u"leasing"_s, u"租賃Korvessa"_s, { P::Stock, P::Accounts, P::Service } },
        { Role::Beauty, u"beauty"_s, u"美容Korvessa"_s, { P::Stock, P::Accounts, P::Service, P::Prepayment } },
        { Role::SkinCare, u"skincare"_s, u"護膚Korvessa"_s, { P::Stock, P::Accounts, P::Service, P::Prepayment } },
        { Role::CarRepair, u"carrepair"_s, u"汽修Korvessa"_s, { P::Stock, P::Accounts, P::Service } },
    };
    return list;
}

const SourceSystem* systemByFolder(const QString& folder)
{
    // A linear search on an exact, case-sensitive match; the first system in list order wins, and
    // null comes back when none matches.
    for (const SourceSystem& s : systems()) {
        if (s.folder == folder)
            return &s;
    }
    return nullptr;
}

const SourceSystem* systemByEntry(const QString& entry)
{
    for (const SourceSystem& s : systems()) {
        if (s.entry == entry)
            return &s;
    }
    return nullptr;
}

QString pageCaption(Page page, Role role)
{
    switch (page) {
    case Page::Stock:
        return u"庫存單據"_s;
    case Page::Accounts:
        return u"帳款單據"_s;
    case Page::Service:
        return role == Role::Repair ? u"維修帳款"_s : u"服務帳款"_s;
    case Page::Community:
        return u"社區費用"_s;
    case Page::Prepayment:
        return u"預收費用"_s;
    case Page::Booking:
        return u"訂房管理"_s;
    case Page::Monthly:
        return u"每月收費"_s;
    case Page::Freight:
        return u"運費管理"_s;
    }
    return {};
}

QStringList kinds(Page page, Role role)
{
    // Kindergarten and care systems get no sales kinds on the stock page and a single kind on the
    // accounts page.
    const bool schoolOrCare = role == Role::Kindergarten || role == Role::Care;
    switch (page) {
    case Page::Stock:
        if (schoolOrCare)
            return { u"進貨"_s, u"進貨退回"_s };
        return { u"銷貨"_s, u"進貨"_s, u"銷貨退回"_s, u"進貨退回"_s };
    case Page::Accounts:
        if (role == Role::Community)
            return { u"收款"_s, u"付款"_s };
        if (schoolOrCare)
            return { u"貨款"_s };
        return { u"應收"_s, u"應付"_s };
    case Page::Service:
        if (role == Role::Repair)
            return { u"維修費用"_s, u"維修收款"_s };
        if (role == Role::Care)
            return { u"服務消費"_s, u"服務收款"_s };
        return { u"服務費用"_s, u"服務收款"_s };
    case Page::Community:
        return { u"住戶管理費"_s, u"廠商應付帳款"_s };
    case Page::Prepayment:
        return { u"預付貨款"_s };
    case Page::Booking:
        return { u"訂房費用"_s, u"住宿費用"_s, u"收款結帳"_s };
    case Page::Monthly:
        if (role == Role::Kindergarten)
            return { u"報名"_s, u"繳費"_s };
        if (role == Role::Care)
            return { u"月費"_s, u"繳費"_s };
        return { u"繳費"_s };
    case Page::Freight:
        return { u"貨運費用"_s };
    }
    // Reached only by a Page value outside the enumerators; it gives an empty list.
    return {};
}

std::optional<QString> settingsGroup(Page page, const QString& kind)
{
    struct Row {
        Page page;
        const char16_t* kind;
        const char16_t* group;
    };
    // Several kinds share a group; for example, 應收 and 收款 both resolve to O2. Kinds that kinds()
    // never offers (庫存盤點 on Stock, 學費 on Accounts) are still listed, so a typed kind finds its
    // group.
    static const Row rows[] = {
        { Page::Stock, u"銷貨", u"D1" },
        { Page::Stock, u"銷貨退回", u"D2" },
        { Page::Stock, u"進貨", u"D3" },
        { Page::Stock, u"進貨退回", u"D4" },
        { Page::Stock, u"庫存盤點", u"D5" },
        { Page::Accounts, u"應收", u"O2" },
        { Page::Accounts, u"收款", u"O2" },
        { Page::Accounts, u"應付", u"P2" },
        { Page::Accounts, u"付款", u"P2" },
        { Page::Accounts, u"貨款", u"P2" },
        { Page::Accounts, u"學費", u"T2" },
        { Page::Service, u"服務收款", u"S1" },
        { Page::Service, u"維修收款", u"S1" },
        { Page::Service, u"服務費用", u"S2" },
        { Page::Service, u"維修費用", u"S2" },
        { Page::Service, u"服務消費", u"S2" },
        { Page::Community, u"住戶管理費", u"F1" },
        { Page::Community, u"廠商應付帳款", u"F2" },
        { Page::Prepayment, u"預付貨款", u"B1" },
        { Page::Booking, u"訂房費用", u"R1" },
        { Page::Booking, u"住宿費用", u"R1" },
        { Page::Booking, u"收款結帳", u"R2" },
        { Page::Monthly, u"報名", u"T1" },
        { Page::Monthly, u"月費", u"T1" },
        { Page::Monthly, u"繳費", u"T2" },
        { Page::Freight, u"貨運費用", u"T3" },
    };
    // Only surrounding spaces are dropped; otherwise the match is exact and tied to the page, so
    // 繳費 asked for on the Accounts page yields no group, because it is listed only under Monthly.
    const QString typed = kind.trimmed();
    for (const Row& r : rows) {
        if (r.page == page && typed == QStringView(r.kind))
            return QString::fromUtf16(r.group);
    }
    return std::nullopt;
}

QString databasePath(const QString& programDir, const SourceSystem& system)
{
    // One level up from the program folder: for programDir "/x/app" and the shop system, the path
    // becomes "/x/shop/database/basedb.db". cleanPath removes the redundant separators and dots
    // that absoluteFilePath may leave.
    QDir parent(programDir);
    parent.cdUp();
    return QDir::cleanPath(parent.absoluteFilePath(system.folder + u"/database/basedb.db"_s));
}

QList<const SourceSystem*> installed(const QString& programDir)
{
    QList<const SourceSystem*> found;
    for (const SourceSystem& s : systems()) {
        // Only the folder that would hold basedb.db must exist; the file itself is not checked
        // here, so open() can still refuse a system listed as installed.
        if (QFileInfo(QFileInfo(databasePath(programDir, s)).absolutePath()).isDir())
            found.append(&s);
    }
    return found;
}

// ---- SourceConnection ------------------------------------------------------

SourceConnection::SourceConnection(QString connectionName)
    : m_name(std::move(connectionName))
{
}

SourceConnection::~SourceConnection()
{
    // Removes the registered connection, so no named connection outlives the object.
    close();
}

Status SourceConnection::open(const SourceSystem& system, const QString& path)
{
    // Never created: SQLite would make an empty file of a missing one.
    if (!QFileInfo(path).isFile())
        return Refusal::rule(kCaption, kCannotConnect);
    // Each attempt gets a fresh name (for a connection named "src": "src#1", then "src#2"). This
    // lets the new connection be tried while the current one stays registered under its own name.
    const QString name = m_name + u'#' + QString::number(++m_generation);
    bool opened = false;
    {
        // The handle exists only inside this block, so it is destroyed before removeDatabase
        // below; Qt removes a connection properly only when no QSqlDatabase copy of it is still
        // alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        // With mode=rw, SQLite opens an existing file for reading and writing but does not create
        // one. The path is percent-encoded with '/' kept, so a space, '#' or '?' in a folder name
        // cannot cut the path short or start the query part; QSQLITE_OPEN_URI makes the driver
        // read the name as such a URI.
        db.setDatabaseName(u"file:"_s + QString::fromLatin1(QUrl::toPercentEncoding(path, "/")) + u"?mode=rw"_s);
        db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=30000"_s);
        // A file that is no database opens but fails at the first read.
        opened = db.open() && QSqlQuery(db).exec(u"select count(*) from sqlite_master"_s);
        if (opened) {
            // The other system may be writing: wait for it instead of failing.
            QSqlQuery(db).exec(u"pragma busy_timeout = 30000"_s);
        }
    }
    // On any failure the half-made connection is dropped and the current one is left as it was.
    if (!opened) {
        QSqlDatabase::removeDatabase(name);
        return Refusal::rule(kCaption, kCannotConnect);
    }
    // The previous connection is closed only after the new one proved readable, so a failed open
    // never loses it.
    close();
    m_current = name;
    m_system = &system;
    m_path = path;
    return {};
}

void SourceConnection::close()
{
    // Nothing to do before any open or after an earlier close; repeated calls are harmless.
    if (m_current.isEmpty())
        return;
    {
        // Fetched without opening, and released at the end of the block before removeDatabase for
        // the same reason as in open().
        QSqlDatabase db = QSqlDatabase::database(m_current, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_current);
    m_current.clear();
    m_system = nullptr;
    m_path.clear();
}

QSqlDatabase SourceConnection::database() const
{
    // Without a current connection, a default, invalid QSqlDatabase comes back rather than some
    // other registered connection.
    return m_current.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_current, false);
}

Result<QStringList> SourceConnection::companies() const
{
    // distinct and the empty-name filter give each named company once, in name order; rows whose
    // comp_name is empty never show up as a choice.
    auto rows
        = sql::rows(database(), u"select distinct comp_name from company where comp_name <> '' order by comp_name"_s);
    if (!rows)
        return rows.refusal();
    QStringList names;
    for (const QSqlRecord& r : *rows)
        names.append(sql::text(r, u"comp_name"_s));
    return names;
}

// ---- the source databases ----------------------------------------------------

const QList<SourceTable>& sourceTables()
{
    // Builds a document table's columns as comp first, then the text columns, then the numeric
    // ones, then finc_no last. For service_m this gives comp, ser_date, ser_no, ser_sum, ser_text,
    // ser_total, finc_no.
    auto t = [](const QString& name, const QStringList& texts, const QStringList& numbers) {
        SourceTable table { name, { { u"comp"_s, false } } };
        for (const QString& c : texts)
            table.columns.append({ c, false });
        for (const QString& c : numbers)
            table.columns.append({ c, true });
        table.columns.append({ u"finc_no"_s, false });
        return table;
    };
    // company is spelled out directly because it holds only comp_name, with neither comp nor
    // finc_no.
    static const QList<SourceTable> tables = {
        { u"company"_s, { { u"comp_name"_s, false } } },
        t(u"stock_m"_s, { u"stock_type"_s, u"stock_date"_s, u"stock_no"_s, u"stock_ip"_s, u"stock_name"_s },
            { u"stock_sum"_s, u"stock_text"_s, u"stock_option"_s, u"stock_total"_s, u"stock_re1"_s }),
        t(u"acct_m"_s, { u"acct_type"_s, u"acct_date"_s, u"acct_no"_s, u"acct_ip"_s, u"acct_name"_s },
            { u"acct_money"_s, u"acct_cash"_s, u"acct_checknum"_s, u"acct_other"_s }),
        t(u"service_m"_s, { u"ser_date"_s, u"ser_no"_s }, { u"ser_sum"_s, u"ser_text"_s, u"ser_total"_s }),
        t(u"service_ar"_s, { u"sn"_s, u"ser_date"_s, u"ser_no"_s }, { u"ser_num"_s }),
        t(u"fiance_m"_s, { u"f_type"_s, u"f_date"_s, u"f_no"_s, u"f_ip"_s, u"f_name"_s }, { u"f_sum"_s }),
        t(u"premoney"_s, { u"par_no"_s, u"par_date"_s, u"par_ip"_s, u"par_name"_s }, { u"par_ar"_s }),
        t(u"roomrd_m"_s, { u"ser_date"_s, u"ser_no"_s }, { u"ser_sum"_s, u"ser_text"_s, u"ser_total"_s }),
        t(u"room_in"_s, { u"rec_date"_s, u"rec_no"_s }, { u"ser_sum"_s, u"ser_text"_s, u"ser_total"_s }),
        t(u"roomrd_ar"_s, { u"ser_date"_s, u"ser_no"_s, u"rec_no"_s, u"rec_type"_s }, { u"ser_num"_s }),
        t(u"student_ar"_s, { u"class_date"_s, u"class_no"_s, u"class_name"_s, u"class_userno"_s, u"class_username"_s },
            { u"class_acct"_s }),
        t(u"rent_ar"_s, { u"class_date"_s, u"class_no"_s, u"class_cusno"_s, u"class_name"_s }, { u"class_acct"_s }),
        t(u"send_car"_s, { u"send_no"_s, u"send_date"_s, u"send_ip"_s, u"send_name"_s },
            { u"send_sum"_s, u"send_text"_s, u"send_total"_s, u"send_re"_s }),
    };
    return tables;
}

Status createSourceDatabase(const QString& path, const QStringList& companies, const QList<SourceRows>& rows)
{
    if (QFileInfo::exists(path))
        return Refusal::rule(kCaption, u"%1 已存在！"_s.arg(path));
    // The path is part of the connection name, so building two different files at once never
    // shares a connection name.
    const QString name = u"source-builder-"_s + path;
    Status result;
    {
        // The handles live in this block only, so none is left when closeDatabase runs after it.
        auto opened = openSqliteFile(path, name);
        if (!opened)
            return opened.refusal();
        QSqlDatabase db = *opened;
        // The immediately invoked lambda lets every failing step return straight out of the
        // transaction's scope, while closeDatabase below is still reached on every path.
        result = [&]() -> Status {
            Transaction tx(db);
            if (!tx.started())
                return tx.started();
            for (const SourceTable& table : sourceTables()) {
                QStringList columns;
                for (const SourceColumn& c : table.columns)
                    columns.append(c.name + (c.number ? u" real"_s : u" text"_s));
                if (auto made
                    = sql::execute(db, u"create table "_s + table.name + u" ("_s + columns.join(u", "_s) + u')');
                    !made)
                    return made.refusal();
            }
            for (const QString& comp : companies) {
                // Companies go in before the given rows, so a SourceRows entry for company adds
                // further names on top of these.
                if (Status s = sql::insert(db, u"company"_s, { { u"comp_name"_s, comp } }); !s)
                    return s;
            }
            for (const SourceRows& table : rows) {
                for (const auto& row : table.rows) {
                    auto values = row;
                    bool hasNumber = false;
                    // Despite its name, hasNumber records whether the row already names a finc_no
                    // column.
                    for (const auto& [column, value] : row)
                        hasNumber = hasNumber || column == u"finc_no"_s;
                    // A document row without finc_no gets an empty one, so the new document reads
                    // as not yet transferred, which the mark's coalesce(finc_no, '') = '' matches.
                    // Rows for company are inserted exactly as given, since that table has no
                    // finc_no.
                    if (!hasNumber && table.table != u"company"_s)
                        values.append({ u"finc_no"_s, QString() });
                    if (Status s = sql::insert(db, table.table, values); !s)
                        return s;
                }
            }
            return tx.commit();
        }();
    }
    // Runs once the block's handles are gone; the transaction's status is returned whether it
    // succeeded or not.
    closeDatabase(name);
    return result;
}

QString gregorianDate(const QString& text)
{
    // A blank date "    /  /  " trims to "/  /", whose parts do not parse as numbers, so it comes
    // back empty.
    const QStringList parts = text.trimmed().split(u'/');
    if (parts.size() != 3)
        return {};
    bool ok = false;
    int year = parts.at(0).toInt(&ok);
    // The year must have two to four digits; "5/01/02" is refused.
    if (!ok || parts.at(0).size() < 2 || parts.at(0).size() > 4)
        return {};
    // A shorter year is taken as a Republic-of-China year: "113/02/05" becomes 2024 and "99/12/31"
    // becomes 2010, while "2024/02/05" is kept.
    if (parts.at(0).size() < 4)
        year += 1911;
    const QDate date(year, parts.at(1).toInt(), parts.at(2).toInt());
    // Month and day must have exactly two digits and form a real date: "113/2/5" and "113/02/30"
    // both give an empty text.
    if (!date.isValid() || parts.at(1).size() != 2 || parts.at(2).size() != 2)
        return {};
    return dateText(date);
}

} // namespace korvessa::othersystems
