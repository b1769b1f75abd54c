#include "core/ledger/opening.h"

#include "core/common/csv.h"
#include "core/common/dates.h"
#include "core/common/money.h"
#include "core/db/database.h"
#include "core/db/sql.h"
#include "core/ledger/accounts.h"
#include "core/reports/workrows.h"

#include <QHash>
#include <QSet>

namespace korvessa::opening {

using namespace Qt::StringLiterals;

namespace {

const QString kCaption = u"資料錯誤"_s;

SqlParams keyParams(const QString& comp)
{
    return { { u":comp"_s, comp }, { u":no"_s, number() } };
}

// Whole local amounts: the opening voucher is kept in NT at rate 1.
void setLocal(vouchers::Voucher& v)
{
    v.currency = u"NT"_s;
    v.rate = 1;
    v.pattern = u"%.0f"_s;
    v.type = QString::fromUtf8(vouchers::kTransferType);
    v.number = number();
    for (vouchers::Line& l : v.lines) {
        l.currency = v.currency;
        l.rate = v.rate;
        l.pattern = v.pattern;
        l.date.clear();
    }
}

vouchers::Voucher freshVoucher(const QString& comp, const QString& user)
{
    vouchers::Voucher v = vouchers::newVoucher(comp, user, { u"NT"_s, 1, u"%.0f"_s }, todayText());
    setLocal(v);
    v.temp = QString();
    return v;
}

// Takes the header row for the rest of the transaction; false when the
// voucher is not there.
Result<bool> takeHeader(const QSqlDatabase& db, const QString& comp)
{
    auto n = sql::execute(
        db, u"update fincm set finm_temp = finm_temp where comp = :comp and finm_no = :no"_s, keyParams(comp));
    if (!n)
        return n.refusal();
    return *n > 0;
}

Result<bool> storedLocked(const QSqlDatabase& db, const QString& comp)
{
    auto mark = sql::scalar(db, u"select finm_temp from fincm where comp = :comp and finm_no = :no"_s, keyParams(comp));
    if (!mark)
        return mark.refusal();
    return mark->toString() == QString::fromLatin1(kLockMark);
}

// Inserts a fresh header when the company has none; the header row is
// taken either way.
Status ensureHeader(const QSqlDatabase& db, const QString& comp, const QString& user)
{
    auto there = takeHeader(db, comp);
    if (!there)
        return there.refusal();
    if (*there)
        return {};
    return sql::insert(db, u"fincm"_s, vouchers::headerColumns(freshVoucher(comp, user)));
}

// Save inside a transaction the caller holds.
Status saveLocked(const QSqlDatabase& db, vouchers::Voucher& v)
{
    if (Status s = ensureHeader(db, v.comp, v.user); !s)
        return s;
    auto locked = storedLocked(db, v.comp);
    if (!locked)
        return locked.refusal();
    if (*locked)
        return lockedRefusal();
    setLocal(v);
    v.temp = QString();
    auto saved = vouchers::save(db, v, number());
    if (!saved)
        return saved.refusal();
    return {};
}

} // namespace

QString number()
{
    return QString::fromLatin1(vouchers::kOpeningVoucher);
}

Refusal lockedRefusal()
{
    return Refusal::rule(kCaption, u"開帳資料已鎖定，請先取消開帳！"_s);
}

bool isLocked(const vouchers::Voucher& voucher)
{
    return voucher.temp.toString() == QString::fromLatin1(kLockMark);
}

Result<vouchers::Voucher> loadOrCreate(const QSqlDatabase& db, const QString& comp, const QString& user)
{
    auto found = vouchers::load(db, comp, number());
    if (!found)
        return found.refusal();
    if (*found)
        return **found;
    {
        Transaction tx(db);
        if (!tx.started())
            return tx.started().refusal();
        if (Status s = ensureHeader(db, comp, user); !s)
            return s.refusal();
        if (Status s = tx.commit(); !s)
            return s.refusal();
    }
    found = vouchers::load(db, comp, number());
    if (!found)
        return found.refusal();
    if (!*found)
        return Refusal::database(u"The opening voucher could not be created."_s);
    return **found;
}

vouchers::Line newLine(const vouchers::Voucher& voucher)
{
    int highest = 0;
    for (const vouchers::Line& l : voucher.lines)
        highest = std::max(highest, l.sn);
    vouchers::Line l;
    l.sn = highest + 1;
    l.currency = u"NT"_s;
    l.rate = 1;
    l.pattern = u"%.0f"_s;
    return l;
}

Result<int> loadAccounts(const QSqlDatabase& db, vouchers::Voucher& voucher)
{
    auto rows = sql::rows(db,
        u"select a.acct_4, a.acct_CN from acct a where a.comp = :comp and a.acct_4 >= '1' and a.acct_4 < '4'"
        u" and (length(a.acct_4) = 7 or (length(a.acct_4) = 4 and not exists (select 1 from acct d"
        u" where d.comp = a.comp and length(d.acct_4) = 7 and substr(d.acct_4, 1, 4) = a.acct_4)))"
        u" order by a.acct_4"_s,
        { { u":comp"_s, voucher.comp } });
    if (!rows)
        return rows.refusal();
    QSet<QString> present;
    for (const vouchers::Line& l : std::as_const(voucher.lines))
        present.insert(l.account);
    int added = 0;
    for (const QSqlRecord& r : *rows) {
        const QString code = sql::text(r, u"acct_4"_s);
        if (present.contains(code))
            continue;
        vouchers::Line l = newLine(voucher);
        l.account = code;
        l.name = sql::text(r, u"acct_CN"_s);
        voucher.lines.append(l);
        present.insert(code);
        ++added;
    }
    return added;
}

Status save(const QSqlDatabase& db, vouchers::Voucher& voucher)
{
    // The rules first, so that a refused save reports its own message
    // without touching the books.
    setLocal(voucher);
    vouchers::Voucher checked = voucher;
    if (Status s = vouchers::prepare(checked); !s)
        return s;
    Transaction tx(db);
    if (!tx.started())
        return tx.started();
    if (Status s = saveLocked(db, voucher); !s)
        return s;
    return tx.commit();
}

Result<int> open(const QSqlDatabase& db, const QString& comp)
{
    Transaction tx(db);
    if (!tx.started())
        return tx.started().refusal();
    auto there = takeHeader(db, comp);
    if (!there)
        return there.refusal();
    if (!*there)
        return Refusal::rule(kCaption, u"請輸入分錄明細！"_s);
    auto head = sql::first(
        db, u"select finm_dat, finm_temp from fincm where comp = :comp and finm_no = :no"_s, keyParams(comp));
    if (!head)
        return head.refusal();
    if (sql::text(**head, u"finm_temp"_s) == QString::fromLatin1(kLockMark))
        return lockedRefusal();
    const QString month = sql::text(**head, u"finm_dat"_s).left(7);

    auto sums = sql::first(db,
        u"select count(*) as n, coalesce(sum(find_tdec), 0) as dec, coalesce(sum(find_tcre), 0) as cre"
        u" from fincd where comp = :comp and find_no = :no"_s,
        keyParams(comp));
    if (!sums)
        return sums.refusal();
    if (sql::field(**sums, u"n"_s).toLongLong() == 0)
        return Refusal::rule(kCaption, u"請輸入分錄明細！"_s);
    if (qRound64(sql::field(**sums, u"dec"_s).toDouble()) != qRound64(sql::field(**sums, u"cre"_s).toDouble()))
        return Refusal::rule(kCaption, u"分錄明細借／貸不平衡！請重新確認！"_s);

    if (Status s = sql::execute(db, u"delete from finpos where comp = :comp and finp_temp = :mark"_s,
            { { u":comp"_s, comp }, { u":mark"_s, QString::fromUtf8(kOpeningMark) } });
        !s)
        return s.refusal();
    auto written = sql::execute(db,
        u"insert into finpos (comp, finp_dat, finp_acc, finp_acct, finp_accN, finp_dec, finp_cre, finp_dcou,"
        u" finp_ccou, finp_temp, finp_dep, finp_acct1, finp_acct2, finp_side, finp_accCN)"
        u" select :comp2, :month, find_acc, substr(find_acc, 1, 4), find_name, find_tdec, find_tcre, 1, 1, :mark,"
        u" '', '', '', '', '' from fincd where comp = :comp and find_no = :no order by find_sn"_s,
        keyParams(comp)
            + SqlParams {
                { u":comp2"_s, comp }, { u":month"_s, month }, { u":mark"_s, QString::fromUtf8(kOpeningMark) } });
    if (!written)
        return written.refusal();
    if (Status s = sql::execute(db, u"update fincm set finm_temp = :lock where comp = :comp and finm_no = :no"_s,
            keyParams(comp) + SqlParams { { u":lock"_s, QString::fromLatin1(kLockMark) } });
        !s)
        return s.refusal();
    if (Status s = tx.commit(); !s)
        return s.refusal();
    return *written;
}

Status unlock(const QSqlDatabase& db, const QString& comp)
{
    return sql::execute(db, u"update fincm set finm_temp = '' where comp = :comp and finm_no = :no"_s, keyParams(comp));
}

Result<vouchers::Voucher> remove(const QSqlDatabase& db, const QString& comp, const QString& user)
{
    {
        Transaction tx(db);
        if (!tx.started())
            return tx.started().refusal();
        auto there = takeHeader(db, comp);
        if (!there)
            return there.refusal();
        auto locked = storedLocked(db, comp);
        if (!locked)
            return locked.refusal();
        if (*locked)
            return lockedRefusal();
        if (Status s = vouchers::remove(db, comp, number()); !s)
            return s.refusal();
        if (Status s = sql::insert(db, u"fincm"_s, vouchers::headerColumns(freshVoucher(comp, user))); !s)
            return s.refusal();
        if (Status s = tx.commit(); !s)
            return s.refusal();
    }
    return loadOrCreate(db, comp, user);
}

Result<reports::ReportData> printData(const QSqlDatabase& db, const QString& comp)
{
    auto found = vouchers::load(db, comp, number());
    if (!found)
        return found.refusal();
    auto company = reports::companyRecord(db, comp);
    if (!company)
        return company.refusal();
    using reports::ValueKind;
    reports::ReportData data;
    data.templateName = u"fincno-1"_s;
    data.title = u"會計開帳"_s;
    data.company = *company;
    QList<QVariantMap> header;
    QList<QVariantMap> lines;
    if (*found) {
        const vouchers::Voucher& v = **found;
        header.append({ { u"finm_no"_s, v.number }, { u"finm_dat"_s, v.date }, { u"finm_user"_s, v.user },
            { u"finm_deb"_s, v.debitTotal }, { u"finm_cre"_s, v.creditTotal }, { u"finm_dcou"_s, v.debitCount },
            { u"finm_ccou"_s, v.creditCount }, { u"locked"_s, isLocked(v) } });
        for (const vouchers::Line& l : v.lines) {
            lines.append({ { u"find_sn"_s, l.sn }, { u"find_acc"_s, l.account }, { u"find_name"_s, l.name },
                { u"find_dec"_s, double(l.localDebit) }, { u"find_cre"_s, double(l.localCredit) } });
        }
    }
    data.sources = {
        { u"fincm"_s,
            { { u"finm_no"_s }, { u"finm_dat"_s, ValueKind::Date }, { u"finm_user"_s },
                { u"finm_deb"_s, ValueKind::Amount, 0 }, { u"finm_cre"_s, ValueKind::Amount, 0 },
                { u"finm_dcou"_s, ValueKind::Count }, { u"finm_ccou"_s, ValueKind::Count }, { u"locked"_s } },
            header },
        { u"fincd"_s,
            { { u"find_sn"_s, ValueKind::Count }, { u"find_acc"_s, ValueKind::AccountCode }, { u"find_name"_s },
                { u"find_dec"_s, ValueKind::Amount, 0 }, { u"find_cre"_s, ValueKind::Amount, 0 } },
            lines },
    };
    return data;
}

Result<ImportResult> importCsv(
    const QSqlDatabase& db, const QString& comp, const QString& user, QIODevice& file, const QString& date)
{
    if (!date.isEmpty()) {
        if (Status s = vouchers::checkDate(date); !s)
            return s.refusal();
    }
    csv::CheckedReader reader(file);
    if (!reader.readHeader())
        return Refusal::rule(kCaption, u"The file is empty: a header row is needed."_s);
    QList<qsizetype> at;
    for (const QString& name : { u"account"_s, u"debit"_s, u"credit"_s }) {
        const qsizetype i = reader.column(name);
        if (i < 0)
            return Refusal::rule(kCaption, u"The header row has no column \"%1\"."_s.arg(name));
        at.append(i);
    }

    ImportResult result;
    QList<vouchers::Line> lines;
    QHash<QString, Result<accounts::Account>> known;
    while (reader.next()) {
        const qint64 row = reader.row();
        auto refuse = [&](const QString& text) { result.refusals.append(csv::rowMessage(row, text)); };
        if (!reader.faults().isEmpty()) {
            for (const QString& fault : reader.faults())
                refuse(fault);
            continue;
        }
        const QString code = reader.text(at[0]);
        auto it = known.find(code);
        if (it == known.end())
            it = known.insert(code, accounts::postingAccount(db, comp, code));
        if (!*it) {
            if (it->refusal().kind == Refusal::Kind::Database)
                return it->refusal();
            refuse(it->refusal().text);
            continue;
        }
        double amounts[2] = { 0, 0 };
        bool refused = false;
        for (int k = 0; k < 2 && !refused; ++k) {
            const auto value = money::number(reader.field(at[k + 1]));
            if (!value) {
                refuse(u"金額格式錯誤！請重新輸入！"_s);
                refused = true;
            } else if (*value < 0) {
                refuse(u"金額需大於0！"_s);
                refused = true;
            } else {
                amounts[k] = *value;
            }
        }
        if (refused || (amounts[0] == 0 && amounts[1] == 0))
            continue;
        vouchers::Line l;
        l.sn = int(lines.size()) + 1;
        l.account = (*it)->code;
        l.name = (*it)->name;
        l.debit = amounts[0];
        l.credit = amounts[1];
        lines.append(l);
    }
    if (const QString unclosed = reader.unterminatedQuote(); !unclosed.isEmpty())
        result.refusals.append(csv::rowMessage(reader.row(), unclosed));
    if (!result.refusals.isEmpty())
        return result;

    Transaction tx(db);
    if (!tx.started())
        return tx.started().refusal();
    auto voucher = loadOrCreate(db, comp, user);
    if (!voucher)
        return voucher.refusal();
    vouchers::Voucher v = *voucher;
    v.lines = lines;
    if (!date.isEmpty())
        v.date = date;
    if (Status s = opening::save(db, v); !s)
        return s.refusal();
    auto opened = open(db, comp);
    if (!opened)
        return opened.refusal();
    if (Status s = tx.commit(); !s)
        return s.refusal();
    result.lines = int(v.lines.size());
    result.debit = qRound64(v.debitTotal);
    result.credit = qRound64(v.creditTotal);
    return result;
}

} // namespace korvessa::opening
