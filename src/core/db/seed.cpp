/*
 * Fills a books database with what a new one needs, and the postal-code database with its codes.
 * seedDatabase checks first without a transaction, then again under a transaction and the "seed"
 * lock, and writes the default company, its currency, an administrator, that user's program rights
 * and the rows read from the tab-separated seed resources. readSeedTable parses those resources,
 * and insertSeed binds each cell typed by the schema's column definition. addMissingWindowRows is
 * also reached on its own, so older books gain the window and rights rows they lack.
 */
#include "core/db/seed.h"

#include "core/app/navigatorsteps.h"
#include "core/app/passwords.h"
#include "core/app/programs.h"
#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/db/locks.h"
#include "core/db/sql.h"

#include <QFile>
#include <QSqlError>
#include <QSet>
#include <QSqlRecord>

#include <algorithm>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

QVariant typedValue(const ColumnDef* column, const QString& text)
{
    if (!column)
        return text;
    switch (column->type) {
    case ColumnType::Real:
    case ColumnType::Decimal:
        return text.isEmpty() ? QVariant() : QVariant(text.toDouble());
    case ColumnType::Integer:
    case ColumnType::SmallInt:
        return text.isEmpty() ? QVariant() : QVariant(text.toInt());
    case ColumnType::Text:
    case ColumnType::Memo:
        break;
    }
    return text;
}

// Inserts the rows of a seed file into `table`, adding the company column when given.
Status insertSeed(const QSqlDatabase& db, const QString& table, const QString& file, const QString& company = {})
{
    auto seed = readSeedTable(file);
    if (!seed)
        return seed.refusal();
    const TableDef* def = findTable(table);
    QStringList columns = seed->columns;
    // The company is bound first (index 0), so it has to come first in the column list too; the
    // seed columns follow in header order.
    if (!company.isEmpty())
        columns.prepend(u"comp"_s);
    QStringList marks;
    // Placeholders are :v0, :v1, … but are bound by position, so their names only need to be
    // distinct.
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(u":v"_s + QString::number(i));
    QSqlQuery q(db);
    if (!q.prepare(u"insert into "_s + table + u" ("_s + columns.join(u", "_s) + u") values ("_s + marks.join(u", "_s)
            + u')'))
        return Refusal::database(q.lastError().text());
    for (const QStringList& row : seed->rows) {
        int i = 0;
        if (!company.isEmpty())
            q.bindValue(i++, company);
        for (qsizetype c = 0; c < seed->columns.size(); ++c) {
            // A table missing from the schema leaves def null, and then every cell is bound as
            // text.
            const ColumnDef* column = def ? def->column(seed->columns.at(c)) : nullptr;
            // Cells beyond the header's width are never bound.
            q.bindValue(i++, typedValue(column, row.value(c)));
        }
        // The first failing row stops the load and names the seed file; rows already written stay
        // or go with the caller's transaction.
        if (!q.exec())
            return Refusal::database(u"%1: %2"_s.arg(file, q.lastError().text()));
    }
    return {};
}

// Program codes in menu order, each once, with the entry that first names it.
QList<const ProgramEntry*> distinctPrograms()
{
    QList<const ProgramEntry*> list;
    QSet<QString> seen;
    // The entries of programEntries come before those of ownPrograms. Entries that open no module
    // are skipped, and a code listed twice keeps its first entry.
    for (const QList<ProgramEntry>* programs : { &programEntries(), &ownPrograms() }) {
        for (const ProgramEntry& e : *programs) {
            if (!e.opensModule() || seen.contains(e.programCode))
                continue;
            seen.insert(e.programCode);
            list.append(&e);
        }
    }
    return list;
}

Status seedPrograms(const QSqlDatabase& db, const QString& user)
{
    const QString yes = u"Y"_s;
    // The seed user gets all five rights on every distinct program.
    for (const ProgramEntry* e : distinctPrograms()) {
        if (Status s = sql::insert(db, u"acctright"_s,
                { { u"user_no"_s, user }, { u"u_prog"_s, e->programCode }, { u"u_progname"_s, e->windowTitle },
                    { u"u_view"_s, yes }, { u"u_add"_s, yes }, { u"u_save"_s, yes }, { u"u_delete"_s, yes },
                    { u"u_ptint"_s, yes } });
            !s)
            return s;
    }
    // The '000' row stands for the program as a whole; the rights modules
    // leave it alone.
    if (Status s = sql::insert(db, u"sampleright"_s,
            { { u"u_prog"_s, u"000"_s }, { u"u_progname"_s, u"企業Korvessa"_s }, { u"form_name"_s, QString() },
                { u"mainitem"_s, QString() }, { u"itemname"_s, QString() }, { u"class_name"_s, u"TMainForm"_s },
                { u"u_view"_s, yes }, { u"u_add"_s, yes }, { u"u_save"_s, yes }, { u"u_delete"_s, yes },
                { u"u_ptint"_s, yes }, { u"user_no"_s, QString() } });
        !s)
        return s;
    // The per-window rows are added after the program-wide '000' row, in the same transaction as
    // the caller.
    return addMissingWindowRows(db);
}

} // namespace

Result<SeedTable> readSeedTable(const QString& name)
{
    // Seeds are read from the resource ":/seed/<name>.tsv"; a missing resource is refused with its
    // name.
    QFile file(u":/seed/"_s + name + u".tsv"_s);
    if (!file.open(QIODevice::ReadOnly))
        return Refusal::database(u"找不到預設資料 %1"_s.arg(name));
    SeedTable table;
    // Lines are split on '\n' with any trailing '\r' dropped, so CRLF files read the same. Blank
    // lines are skipped, and the first non-empty line is the header.
    const QList<QByteArray> lines = file.readAll().split('\n');
    bool header = true;
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        QStringList cells = QString::fromUtf8(line).split(u'\t');
        if (header) {
            table.columns = cells;
            header = false;
            continue;
        }
        // A row shorter than the header is padded with empty cells, so 3 cells under a 5-column
        // header become 5. A longer row is kept whole.
        while (cells.size() < table.columns.size())
            cells.append(QString());
        table.rows.append(cells);
    }
    return table;
}

Result<bool> databaseNeedsSeed(const QSqlDatabase& db)
{
    // Books need seeding exactly when the company table has no row.
    auto any = sql::exists(db, u"select comp_name from company"_s);
    if (!any)
        return any.refusal();
    return !*any;
}

Status addMissingWindowRows(const QSqlDatabase& db)
{
    struct WindowRow {
        QString program, title, window, menu, caption, className;
    };
    QList<WindowRow> rows;
    QSet<QString> seen;
    // Window names are taken from three lists with duplicates dropped, the first entry winning.
    // This differs from distinctPrograms, which dedupes by program code and leaves out the
    // subordinate programs.
    for (const QList<ProgramEntry>* list : { &programEntries(), &subordinatePrograms(), &ownPrograms() }) {
        for (const ProgramEntry& e : *list) {
            if (!e.opensModule() || seen.contains(e.windowName))
                continue;
            seen.insert(e.windowName);
            rows.append({ e.programCode, e.windowTitle, e.windowName, e.menu, e.caption, e.className });
        }
    }
    // The navigators belong to the program as a whole.
    for (NavigatorKind kind : { NavigatorKind::Accounting, NavigatorKind::Full }) {
        const QString name = navigatorWindowName(kind);
        // The class name is "T" followed by the window name.
        rows.append({ u"000"_s, u"精靈"_s, name, {}, {}, u"T"_s + name });
    }
    // Opening current books writes nothing: look first, outside a unit of
    // work, and only take the write lock when a row is missing.
    auto present = sql::rows(db, u"select distinct form_name from sampleright"_s);
    if (!present)
        return present.refusal();
    QSet<QString> have;
    for (const QSqlRecord& r : *present)
        have.insert(r.value(0).toString());
    // When every window already has a row, no transaction is started and nothing is written.
    if (std::all_of(rows.cbegin(), rows.cend(), [&](const WindowRow& r) { return have.contains(r.window); }))
        return {};
    const QString yes = u"Y"_s;
    Transaction tx(db);
    if (!tx.started())
        return tx.started();
    // The window name is bound twice, as :form and :form2, one value per placeholder. The
    // not-exists test makes a rerun add nothing.
    for (const WindowRow& r : std::as_const(rows)) {
        // Each row only where its window has none, so that opening older
        // books fills in what they lack and nothing twice.
        if (Status s = sql::execute(db,
                u"insert into sampleright (u_prog, u_progname, form_name, mainitem, itemname, class_name, u_view,"
                u" u_add, u_save, u_delete, u_ptint, user_no)"
                u" select cast(:prog as varchar(50)), cast(:progname as varchar(50)), cast(:form as varchar(50)),"
                u" cast(:mainitem as varchar(50)), cast(:itemname as varchar(50)), cast(:class as varchar(50)),"
                u" cast(:y1 as varchar(50)), cast(:y2 as varchar(50)), cast(:y3 as varchar(50)),"
                u" cast(:y4 as varchar(50)), cast(:y5 as varchar(50)), cast(:nobody as varchar(50))"
                u" where not exists (select 1 from sampleright where form_name = cast(:form2 as varchar(50)))"_s,
                { { u":prog"_s, r.program }, { u":progname"_s, r.title }, { u":form"_s, r.window },
                    { u":mainitem"_s, r.menu }, { u":itemname"_s, r.caption }, { u":class"_s, r.className },
                    { u":y1"_s, yes }, { u":y2"_s, yes }, { u":y3"_s, yes }, { u":y4"_s, yes }, { u":y5"_s, yes },
                    { u":nobody"_s, QString() }, { u":form2"_s, r.window } });
            !s)
            return s;
    }
    // Our own programs, new to older books: who may set up users and their
    // rights (使用者權限 A02) gets the same rights for them.
    for (const ProgramEntry& e : ownPrograms()) {
        // For each user holding an A02 row, the rights of that row are copied to each own program
        // the user has no row for. A user without A02 gets nothing.
        if (Status s = sql::execute(db,
                u"insert into acctright (user_no, u_prog, u_progname, u_view, u_add, u_save, u_delete, u_ptint)"
                u" select a.user_no, cast(:prog as varchar(50)), cast(:name as varchar(50)), a.u_view, a.u_add,"
                u" a.u_save, a.u_delete, a.u_ptint from acctright a where a.u_prog = 'A02'"
                u" and not exists (select 1 from acctright b where b.user_no = a.user_no"
                u" and b.u_prog = cast(:prog2 as varchar(50)))"_s,
                { { u":prog"_s, e.programCode }, { u":name"_s, e.windowTitle }, { u":prog2"_s, e.programCode } });
            !s)
            return s;
    }
    // Nothing is committed if any insert fails; the error is returned first.
    return tx.commit();
}

// Returns true when it wrote the seed, and false when the books already held a company.
Result<bool> seedDatabase(const QSqlDatabase& db)
{
    // Books that hold a company need nothing: found without a unit of work,
    // so that opening them takes no write lock.
    auto wanted = databaseNeedsSeed(db);
    if (!wanted)
        return wanted.refusal();
    if (!*wanted)
        return false;
    Transaction tx(db);
    if (!tx.started())
        return tx.started().refusal();
    if (Status s = lockKey(db, u"seed", {}); !s)
        return s.refusal();
    // Asked again under the lock, because two programs that both found the books empty are
    // serialized here. The second one then finds the company, commits with nothing written and
    // returns false.
    auto needed = databaseNeedsSeed(db);
    if (!needed)
        return needed.refusal();
    if (!*needed) {
        if (Status s = tx.commit(); !s)
            return s.refusal();
        return false;
    }

    const QString company = QString::fromUtf8(kSeedCompany);
    const QString user = QString::fromUtf8(kSeedUser);
    // The currency row of the seed company.
    if (Status s = sql::insert(db, u"cuery"_s,
            { { u"comp"_s, company }, { u"cuery_no"_s, u"NT"_s }, { u"cuery_coun"_s, u"台灣"_s }, { u"cuery_num"_s, 1.0 },
                { u"cuery_dec"_s, 0 }, { u"cuery_for"_s, u"%.0f"_s }, { u"cuery_unit"_s, u"元"_s } });
        !s)
        return s.refusal();
    if (Status s = sql::insert(db, u"company"_s,
            { { u"comp_name"_s, company }, { u"comp_title"_s, u"示範公司"_s }, { u"comp_tel"_s, u"02-2345-6789"_s },
                { u"comp_add"_s, u"(100)臺北市中正區重慶南路一段1號"_s } });
        !s)
        return s.refusal();

    // Keep an administrator who can open everything, unless the user table
    // already holds one.
    auto hasAdmin = sql::exists(db, u"select user_no from account where user_no = :u"_s, { { u":u"_s, user } });
    if (!hasAdmin)
        return hasAdmin.refusal();
    // The administrator is added only when absent, with the password stored as its hash.
    if (!*hasAdmin) {
        if (Status s = sql::insert(db, u"account"_s,
                { { u"user_no"_s, user }, { u"user_name"_s, u"系統管理員"_s },
                    { u"user_pas"_s, passwords::hash(QString::fromUtf8(kSeedPassword)) } });
            !s)
            return s.refusal();
    }
    auto hasPrograms = sql::exists(db, u"select u_prog from sampleright"_s);
    if (!hasPrograms)
        return hasPrograms.refusal();
    // Program rights are seeded only into an empty sampleright, and catlog is seeded without a
    // company column, only when empty.
    if (!*hasPrograms) {
        if (Status s = seedPrograms(db, user); !s)
            return s.refusal();
    }
    auto hasCategories = sql::exists(db, u"select cat_type from catlog"_s);
    if (!hasCategories)
        return hasCategories.refusal();
    if (!*hasCategories) {
        if (Status s = insertSeed(db, u"catlog"_s, u"catlog"_s); !s)
            return s.refusal();
    }
    // These three are written for the seed company without an emptiness check; this path runs only
    // when the company table was empty.
    if (Status s = insertSeed(db, u"acc_type"_s, u"acc_type"_s, company); !s)
        return s.refusal();
    if (Status s = insertSeed(db, u"acct"_s, u"acct"_s, company); !s)
        return s.refusal();
    if (Status s = insertSeed(db, u"finset"_s, u"finset"_s, company); !s)
        return s.refusal();
    if (Status s = tx.commit(); !s)
        return s.refusal();
    return true;
}

Status seedZipcodes(const QSqlDatabase& db)
{
    Transaction tx(db);
    if (!tx.started())
        return tx.started();
    // The check is made inside the transaction. Only an empty ZIPCODE table is filled from the
    // "zipcode" seed, with no company column.
    auto any = sql::exists(db, u"select ZIP from ZIPCODE"_s);
    if (!any)
        return any.refusal();
    if (*any)
        return {};
    if (Status s = insertSeed(db, u"ZIPCODE"_s, u"zipcode"_s); !s)
        return s;
    return tx.commit();
}

} // namespace korvessa
