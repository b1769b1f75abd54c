#include "core/ledger/closing.h"

#include "core/common/dates.h"
#include "core/db/database.h"
#include "core/db/sql.h"
#include "core/ledger/periods.h"
#include "core/ledger/posting.h"
#include "core/reports/workrows.h"

#include <cmath>

namespace korvessa::closing {

using namespace Qt::StringLiterals;

namespace {

SqlParams keyParams(const QString& comp, int year)
{
    return { { u":comp"_s, comp }, { u":no"_s, number(year) } };
}

// The closing voucher's fixed values: number, date, whole NT amounts, every
// line in the closing period.
void setClosing(vouchers::Voucher& v, int year)
{
    v.number = number(year);
    v.date = voucherDate(year);
    v.currency = u"NT"_s;
    v.rate = 1;
    v.pattern = u"%.0f"_s;
    v.type = QString::fromUtf8(vouchers::kTransferType);
    for (vouchers::Line& l : v.lines) {
        l.currency = v.currency;
        l.rate = 1;
        l.pattern = v.pattern;
        l.date = lineDate(year);
        // A line's amounts are whole numbers: the local ones are the same.
        l.debit = std::round(l.debit);
        l.credit = std::round(l.credit);
    }
}

vouchers::Voucher freshVoucher(const QString& comp, const QString& user, int year)
{
    vouchers::Voucher v = vouchers::newVoucher(comp, user, { u"NT"_s, 1, u"%.0f"_s }, voucherDate(year));
    v.enteredOn = voucherDate(year);
    setClosing(v, year);
    return v;
}

// Takes the year's header row for the rest of the transaction, inserting a
// fresh header when there is none.
Status takeHeader(const QSqlDatabase& db, const QString& comp, const QString& user, int year)
{
    auto n = sql::execute(
        db, u"update fincm set finm_dat = finm_dat where comp = :comp and finm_no = :no"_s, keyParams(comp, year));
    if (!n)
        return n.refusal();
    if (*n > 0)
        return {};
    return sql::insert(db, u"fincm"_s, vouchers::headerColumns(freshVoucher(comp, user, year)));
}

Status postPeriod(const QSqlDatabase& db, const QString& comp, int year)
{
    for (posting::Kind kind : { posting::Kind::Accounts, posting::Kind::General, posting::Kind::Departments }) {
        auto posted = posting::post(db, comp, period(year), kind);
        if (!posted)
            return posted.refusal();
    }
    return {};
}

Result<QString> chartName(const QSqlDatabase& db, const QString& comp, const QString& code, const QString& fallback)
{
    auto name = sql::scalar(db, u"select acct_CN from acct where comp = :comp and acct_4 = :code"_s,
        { { u":comp"_s, comp }, { u":code"_s, code } });
    if (!name)
        return name.refusal();
    return name->isNull() ? fallback : name->toString();
}

} // namespace

QString number(int year)
{
    return vouchers::closingNumber(year);
}
QString voucherDate(int year)
{
    return QString::number(year) + u"/12/31"_s;
}
QString lineDate(int year)
{
    return period(year) + u"/01"_s;
}
QString period(int year)
{
    return QString::number(year) + u"/13"_s;
}

int yearOf(const QString& no, int nearYear)
{
    if (vouchers::reservedOwner(no) != u"C203"_s)
        return 0;
    const int yy = no.mid(1, 2).toInt();
    int year = nearYear - nearYear % 100 + yy;
    if (year > nearYear + 50)
        year -= 100;
    else if (year < nearYear - 50)
        year += 100;
    return year;
}

Result<vouchers::Voucher> loadOrCreate(const QSqlDatabase& db, const QString& comp, const QString& user, int year)
{
    auto found = vouchers::load(db, comp, number(year));
    if (!found)
        return found.refusal();
    if (!*found) {
        Transaction tx(db);
        if (!tx.started())
            return tx.started().refusal();
        if (Status s = takeHeader(db, comp, user, year); !s)
            return s.refusal();
        if (Status s = tx.commit(); !s)
            return s.refusal();
        found = vouchers::load(db, comp, number(year));
        if (!found)
            return found.refusal();
        if (!*found)
            return Refusal::database(u"The closing voucher could not be created."_s);
    }
    vouchers::Voucher v = **found;
    for (vouchers::Line& l : v.lines)
        l.date = lineDate(year);
    return v;
}

vouchers::Line newLine(const vouchers::Voucher& voucher, int year)
{
    int highest = 0;
    for (const vouchers::Line& l : voucher.lines)
        highest = std::max(highest, l.sn);
    vouchers::Line l;
    l.sn = highest + 1;
    l.currency = u"NT"_s;
    l.rate = 1;
    l.pattern = u"%.0f"_s;
    l.date = lineDate(year);
    return l;
}

Result<vouchers::Voucher> build(const QSqlDatabase& db, const QString& comp, const QString& user, int year)
{
    Transaction tx(db);
    if (!tx.started())
        return tx.started().refusal();
    // Posting first writes, so on SQLite the transaction holds the writer's
    // lock before it reads anything.
    for (int month = 1; month <= 12; ++month) {
        const QString m = QString::number(year) + u'/' + QString::number(month).rightJustified(2, u'0');
        auto posted = posting::post(db, comp, m, posting::Kind::Accounts);
        if (!posted)
            return posted.refusal();
    }
    auto voucher = loadOrCreate(db, comp, user, year);
    if (!voucher)
        return voucher.refusal();
    auto balances = sql::rows(db,
        u"select finp_dep, finp_acc, finp_acct, finp_accN, sum(finp_dec - finp_cre) as total from finpos"
        u" where comp = :comp and finp_dat >= :first and finp_dat <= :last and finp_temp = :mark"
        u" and finp_acct >= '4000'"
        u" group by finp_dep, finp_acc, finp_accN, finp_acct order by finp_dep, finp_acc, finp_accN"_s,
        { { u":comp"_s, comp }, { u":first"_s, QString(QString::number(year) + u"/01"_s) },
            { u":last"_s, QString(QString::number(year) + u"/12"_s) },
            { u":mark"_s, posting::rowMark(posting::Kind::Accounts) } });
    if (!balances)
        return balances.refusal();
    auto profitName = chartName(db, comp, QString::fromLatin1(kProfitAccount), u"本期損益"_s);
    if (!profitName)
        return profitName.refusal();
    auto accumulatedName = chartName(db, comp, QString::fromLatin1(kAccumulatedAccount), u"累計盈虧"_s);
    if (!accumulatedName)
        return accumulatedName.refusal();

    vouchers::Voucher v = *voucher;
    v.lines.clear();
    QList<reports::WorkRow> work;
    auto append = [&](const QString& account, const QString& name, const QString& dep, qint64 debit, qint64 credit) {
        vouchers::Line l = closing::newLine(v, year);
        l.account = account;
        l.name = name;
        l.department = dep;
        l.debit = double(debit);
        l.credit = double(credit);
        v.lines.append(l);
    };
    // The departments come in order, each closed by its 3229/3211 lines.
    auto closeDepartment = [&](const QString& dep, qint64 result) {
        if (result == 0)
            return;
        const QString profit = QString::fromLatin1(kProfitAccount);
        const QString accumulated = QString::fromLatin1(kAccumulatedAccount);
        if (result > 0) { // a loss
            append(profit, *profitName, dep, result, 0);
            append(profit, *profitName, dep, 0, result);
            append(accumulated, *accumulatedName, dep, result, 0);
        } else {
            append(profit, *profitName, dep, 0, -result);
            append(profit, *profitName, dep, -result, 0);
            append(accumulated, *accumulatedName, dep, 0, -result);
        }
    };
    QString dep;
    qint64 result = 0;
    bool any = false;
    for (const QSqlRecord& r : *balances) {
        const QString rowDep = sql::text(r, u"finp_dep"_s);
        if (any && rowDep != dep) {
            closeDepartment(dep, result);
            result = 0;
        }
        dep = rowDep;
        any = true;
        // Local amounts are whole numbers; the rounding keeps a sum of
        // reals from carrying a stray fraction into the lines.
        const qint64 balance = std::llround(sql::field(r, u"total"_s).toDouble());
        const QString account = sql::text(r, u"finp_acc"_s);
        const QString name = sql::text(r, u"finp_accN"_s);
        work.append({ { sql::text(r, u"finp_acct"_s), name, rowDep }, double(balance) });
        if (balance > 0)
            append(account, name, rowDep, 0, balance);
        else if (balance < 0)
            append(account, name, rowDep, -balance, 0);
        result += balance;
    }
    if (any)
        closeDepartment(dep, result);

    if (Status s
        = reports::replaceRows(db, { comp, user, QString::fromUtf8(kWorkKind) }, reports::WorkTable::Report1, work);
        !s)
        return s.refusal();
    if (Status s = tx.commit(); !s)
        return s.refusal();
    setClosing(v, year);
    return v;
}

Status save(const QSqlDatabase& db, vouchers::Voucher& voucher, int year)
{
    setClosing(voucher, year);
    vouchers::Voucher checked = voucher;
    if (Status s = vouchers::prepare(checked); !s)
        return s;
    Transaction tx(db);
    if (!tx.started())
        return tx.started();
    if (Status s = takeHeader(db, voucher.comp, voucher.user, year); !s)
        return s;
    auto saved = vouchers::save(db, voucher, number(year));
    if (!saved)
        return saved.refusal();
    if (Status s = postPeriod(db, voucher.comp, year); !s)
        return s;
    return tx.commit();
}

Result<vouchers::Voucher> remove(const QSqlDatabase& db, const QString& comp, const QString& user, int year)
{
    {
        Transaction tx(db);
        if (!tx.started())
            return tx.started().refusal();
        if (Status s = takeHeader(db, comp, user, year); !s)
            return s.refusal();
        if (Status s = vouchers::remove(db, comp, number(year)); !s)
            return s.refusal();
        if (Status s = postPeriod(db, comp, year); !s)
            return s.refusal();
        if (Status s = sql::insert(db, u"fincm"_s, vouchers::headerColumns(freshVoucher(comp, user, year))); !s)
            return s.refusal();
        if (Status s = tx.commit(); !s)
            return s.refusal();
    }
    return loadOrCreate(db, comp, user, year);
}

Result<vouchers::Voucher> close(const QSqlDatabase& db, const QString& comp, const QString& user, int year)
{
    Transaction tx(db);
    if (!tx.started())
        return tx.started().refusal();
    if (Status s = periods::checkOpen(db, comp, { u"%1/12/31"_s.arg(year) }); !s)
        return s.refusal();
    // The header row first: a second closing of the year waits here.
    if (Status s = takeHeader(db, comp, user, year); !s)
        return s.refusal();
    auto voucher = build(db, comp, user, year);
    if (!voucher)
        return voucher.refusal();
    if (Status s = save(db, *voucher, year); !s)
        return s.refusal();
    if (Status s = tx.commit(); !s)
        return s.refusal();
    return voucher;
}

} // namespace korvessa::closing
