/*
 * Builds the cashier's listings from the cash, cash_op, bank and che tables: the petty-cash book,
 * the per-bank statement and the bank funds forecast. Each is first computed into rows with
 * running balances, then turned into ReportData for a print template. Each select is assembled as
 * text plus named parameters, and a clause is added only for a bound that isn't blank, so an empty
 * bound leaves that side open. Balances are carried forward: an opening sum of everything before
 * the from-date, then each row in query order adds its amount. The print functions take the
 * already computed book, statement or forecast and add the company record, so the compute call has
 * to come first.
 */
#include "core/reports/cashierlists.h"

#include "core/cashier/banks.h"
#include "core/common/dates.h"
#include "core/reports/sqltext.h"
#include "core/reports/workrows.h"

#include <QSet>

#include <algorithm>

namespace korvessa::reports::cashier {

using namespace Qt::StringLiterals;

namespace {

// Date bounds go through isBlankDate rather than isEmpty, so whatever isBlankDate treats as blank
// leaves that side of a range open.
bool blank(const QString& text) { return isBlankDate(text); }

// The record's columns under the names the schema gives them, whatever case
// the driver reports.
QVariantMap named(const QSqlRecord& r, const QStringList& columns)
{
    QVariantMap row;
    for (const QString& c : columns)
        row.insert(c, sql::field(r, c));
    return row;
}

// One untyped column per key of the company map, in the map's key order, so the company dataset
// shows whatever fields companyRecord returned.
QList<ValueColumn> companyColumnsOf(const QVariantMap& company)
{
    QList<ValueColumn> columns;
    for (auto it = company.cbegin(); it != company.cend(); ++it)
        columns.append({ it.key() });
    return columns;
}

// An empty company map gives a dataset with no rows rather than one blank row.
QList<QVariantMap> companyRows(const QVariantMap& company)
{
    return company.isEmpty() ? QList<QVariantMap>() : QList<QVariantMap> { company };
}

// Appends an inclusive range on column, each side only when its trimmed text isn't empty, with
// parameters ":<name>_from" and ":<name>_to". For example, from "A01" with a blank to adds just "
// and column >= :bank_from", bound to "A01". The trimmed value is what gets bound.
void addBankRange(QString& text, SqlParams& params, const QString& column, const QString& from, const QString& to,
    const QString& name = u"bank"_s)
{
    if (!from.trimmed().isEmpty()) {
        text += u" and "_s + column + u" >= :"_s + name + u"_from"_s;
        params.append({ u":"_s + name + u"_from"_s, from.trimmed() });
    }
    if (!to.trimmed().isEmpty()) {
        text += u" and "_s + column + u" <= :"_s + name + u"_to"_s;
        params.append({ u":"_s + name + u"_to"_s, to.trimmed() });
    }
}

// The keys copied from each record into the listing rows; the print sources name these plus the
// computed amount and balance.
const QStringList kCashColumns = { u"cash_date"_s, u"cash_no"_s, u"cash_type"_s, u"cash_item"_s, u"cash_name"_s,
    u"cash_memo"_s, u"cash_ip"_s, u"cash_Lamou"_s, u"finc_no"_s };
const QStringList kMovementColumns = { u"cop_BID"_s, u"cop_BName"_s, u"cop_dat"_s, u"cop_No"_s, u"cop_type"_s,
    u"cop_memo"_s, u"cop_cur"_s, u"cop_amou"_s, u"cop_Lamou"_s, u"finc_no"_s };

} // namespace

// Both date bounds are inclusive, and the order by date then number is the order in which
// pettyCash accumulates the running balance.
std::pair<QString, SqlParams> pettyCashSelect(const QString& comp, const QString& from, const QString& to)
{
    QString text = u"select * from cash where comp = :comp"_s;
    SqlParams params = { { u":comp"_s, comp } };
    if (!blank(from)) {
        text += u" and cash_date >= :from"_s;
        params.append({ u":from"_s, from });
    }
    if (!blank(to)) {
        text += u" and cash_date <= :to"_s;
        params.append({ u":to"_s, to });
    }
    return { text + u" order by cash_date, cash_no"_s, params };
}

// Returns the rows in pettyCashSelect's order, each with its cash_Lamou as "amount" and the
// running "balance" after it.
Result<PettyCash> pettyCash(const QSqlDatabase& db, const QString& comp, const QString& from, const QString& to)
{
    PettyCash book;
    // Without a from-date the book starts at 0, because every row from the first one is then in
    // the list.
    if (!blank(from)) {
        // The bank mirror's rows count as well as the petty-cash rows.
        auto sum = sql::scalar(db, u"select coalesce(sum(cash_Lamou), 0) from cash where comp = :comp and cash_date < :from"_s,
            { { u":comp"_s, comp }, { u":from"_s, from } });
        if (!sum)
            return sum.refusal();
        book.opening = sum->toLongLong();
    }
    const auto [text, params] = pettyCashSelect(comp, from, to);
    auto rows = sql::rows(db, text, params);
    if (!rows)
        return rows.refusal();
    // For example, an opening of 1000 and rows of 200 and -50 give balances of 1200 and 1150.
    qint64 balance = book.opening;
    book.rows.reserve(rows->size());
    for (const QSqlRecord& r : *rows) {
        QVariantMap row = named(r, kCashColumns);
        balance += sql::field(r, u"cash_Lamou"_s).toLongLong();
        // The running sum is kept as a qint64 of each cash_Lamou taken with toLongLong, and is
        // converted to double only when stored in the row.
        row.insert(u"balance"_s, double(balance));
        row.insert(u"amount"_s, double(sql::field(r, u"cash_Lamou"_s).toLongLong()));
        book.rows.append(row);
    }
    return book;
}

Result<ReportData> pettyCashPrintData(const QSqlDatabase& db, const QString& comp, const PettyCash& book,
    const QString& fromText, const QString& toText)
{
    auto company = companyRecord(db, comp);
    if (!company)
        return company.refusal();
    ReportData data;
    data.templateName = u"elist3"_s;
    data.title = u"零用金明細表"_s;
    // With no rows in the period the closing balance is the opening; otherwise it is the last
    // row's running balance.
    const double closing = book.rows.isEmpty() ? double(book.opening) : book.rows.last().value(u"balance"_s).toDouble();
    // "totals" is a one-row source holding the same two values as the variables tol and closing.
    data.sources = {
        { u"frxDBDataset1"_s,
            { { u"cash_date"_s, ValueKind::Date }, { u"cash_no"_s }, { u"cash_type"_s }, { u"cash_item"_s },
                { u"cash_name"_s }, { u"cash_memo"_s }, { u"cash_ip"_s }, { u"amount"_s, ValueKind::Amount },
                { u"balance"_s, ValueKind::Amount }, { u"finc_no"_s } },
            book.rows },
        { u"frxDBDataset2"_s, companyColumnsOf(*company), companyRows(*company) },
        { u"totals"_s, { { u"tol"_s, ValueKind::Amount }, { u"closing"_s, ValueKind::Amount } },
            { { { u"tol"_s, double(book.opening) }, { u"closing"_s, closing } } } },
    };
    data.variables = { { u"cda"_s, fromText }, { u"cdb"_s, toText }, { u"tol"_s, double(book.opening) },
        { u"closing"_s, closing } };
    data.dateVariables = { u"cda"_s, u"cdb"_s };
    data.company = *company;
    return data;
}

// Rows sort by bank first, so each bank's movements are contiguous for the per-bank running
// balance and for the detail grouped on cop_BID.
std::pair<QString, SqlParams> bankMovementsSelect(const QString& comp, const BankFilter& f)
{
    QString text = u"select * from cash_op where comp = :comp"_s;
    SqlParams params = { { u":comp"_s, comp } };
    if (!blank(f.from)) {
        text += u" and cop_dat >= :from"_s;
        params.append({ u":from"_s, f.from });
    }
    if (!blank(f.to)) {
        text += u" and cop_dat <= :to"_s;
        params.append({ u":to"_s, f.to });
    }
    addBankRange(text, params, u"cop_BID"_s, f.bankFrom, f.bankTo);
    return { text + u" order by cop_BID, cop_dat, cop_No, cop_type, cop_Lamou"_s, params };
}

// Returns one entry per bank in the range, in bank-number order, with its opening and closing
// balance, plus the period's movements, each with its bank's running balance.
Result<BankStatement> bankStatement(const QSqlDatabase& db, const QString& comp, const BankFilter& f)
{
    // The banks of the range, with their names and currencies.
    QString bankText = u"select bank_no, bank_name, bank_cur from bank where comp = :comp"_s;
    SqlParams bankParams = { { u":comp"_s, comp } };
    addBankRange(bankText, bankParams, u"bank_no"_s, f.bankFrom, f.bankTo);
    auto bankRows = sql::rows(db, bankText, bankParams);
    if (!bankRows)
        return bankRows.refusal();
    struct Bank {
        QString name;
        QString currency;
        double opening = 0;
    };
    // A QMap keyed by bank number, so statement.banks comes out sorted by number.
    QMap<QString, Bank> banks;
    for (const QSqlRecord& r : *bankRows)
        banks.insert(sql::text(r, u"bank_no"_s), { sql::text(r, u"bank_name"_s), sql::text(r, u"bank_cur"_s), 0 });

    // Every bank's movements before the period in one grouped sum.
    if (!blank(f.from)) {
        QString text = u"select cop_BID, coalesce(sum(cop_Lamou), 0) as tol from cash_op where comp = :comp"
                       u" and cop_dat < :from"_s;
        SqlParams params = { { u":comp"_s, comp }, { u":from"_s, f.from } };
        addBankRange(text, params, u"cop_BID"_s, f.bankFrom, f.bankTo);
        auto sums = sql::rows(db, text + u" group by cop_BID"_s, params);
        if (!sums)
            return sums.refusal();
        // operator[] here also adds an entry, with a blank name and currency, for a cop_BID that
        // the bank query did not return.
        for (const QSqlRecord& r : *sums)
            banks[sql::text(r, u"cop_BID"_s)].opening = sql::field(r, u"tol"_s).toDouble();
    }
    const auto [text, params] = bankMovementsSelect(comp, f);
    auto rows = sql::rows(db, text, params);
    if (!rows)
        return rows.refusal();

    BankStatement statement;
    // Each bank's running balance starts at its opening and is carried across that bank's rows.
    // The opening is 0 when there is no from-date or no earlier movement.
    QHash<QString, double> running;
    for (auto it = banks.cbegin(); it != banks.cend(); ++it)
        running.insert(it.key(), it->opening);
    statement.rows.reserve(rows->size());
    for (const QSqlRecord& r : *rows) {
        QVariantMap row = named(r, kMovementColumns);
        const QString bank = row.value(u"cop_BID"_s).toString();
        // A movement whose bank is not yet in the map gets an entry named after the movement row's
        // cop_BName and cop_cur, starting from 0.
        if (!banks.contains(bank)) {
            banks.insert(bank, { row.value(u"cop_BName"_s).toString(), row.value(u"cop_cur"_s).toString(), 0 });
            running.insert(bank, 0);
        }
        double& balance = running[bank];
        balance += sql::field(r, u"cop_Lamou"_s).toDouble();
        row.insert(u"amount"_s, sql::field(r, u"cop_Lamou"_s).toDouble());
        row.insert(u"balance"_s, balance);
        statement.rows.append(row);
    }
    // Every bank in the map appears, including one with no movements in the period, whose closing
    // then equals its opening; P02 is the opening as numberText.
    for (auto it = banks.cbegin(); it != banks.cend(); ++it) {
        statement.banks.append({ { u"bank"_s, it.key() }, { u"name"_s, it->name }, { u"currency"_s, it->currency },
            { u"opening"_s, it->opening }, { u"closing"_s, running.value(it.key()) }, { u"P00"_s, comp },
            { u"P01"_s, it.key() }, { u"P02"_s, numberText(it->opening) }, { u"cop_BID"_s, it.key() } });
    }
    return statement;
}

// elist4 prints the banks as the master source and the movements as its detail joined on cop_BID,
// with amounts to two decimals.
Result<ReportData> bankStatementPrintData(
    const QSqlDatabase& db, const QString& comp, const BankStatement& statement, const BankFilter& shown)
{
    auto company = companyRecord(db, comp);
    if (!company)
        return company.refusal();
    ReportData data;
    data.templateName = u"elist4"_s;
    data.title = u"銀行往來明細表"_s;
    data.sources = {
        { u"frxDBDataset2"_s,
            { { u"bank"_s }, { u"name"_s }, { u"currency"_s }, { u"opening"_s, ValueKind::Amount, 2 },
                { u"closing"_s, ValueKind::Amount, 2 }, { u"cop_BID"_s }, { u"P00"_s }, { u"P01"_s }, { u"P02"_s } },
            statement.banks },
        { u"frxDBDataset1"_s,
            { { u"cop_BID"_s }, { u"cop_BName"_s }, { u"cop_dat"_s, ValueKind::Date }, { u"cop_No"_s }, { u"cop_type"_s },
                { u"cop_memo"_s }, { u"cop_cur"_s }, { u"amount"_s, ValueKind::Amount, 2 },
                { u"balance"_s, ValueKind::Amount, 2 }, { u"finc_no"_s } },
            statement.rows, u"frxDBDataset2"_s, { u"cop_BID"_s } },
        { u"frxDBDataset3"_s, companyColumnsOf(*company), companyRows(*company) },
    };
    // The shown filter is passed as typed; only cda and cdb are marked as dates.
    data.variables = { { u"cda"_s, shown.from }, { u"cdb"_s, shown.to }, { u"cdc"_s, shown.bankFrom },
        { u"cdd"_s, shown.bankTo } };
    data.dateVariables = { u"cda"_s, u"cdb"_s };
    data.company = *company;
    return data;
}

// The banks the forecast lists, in bank-number order, with all their columns for the bank rows.
std::pair<QString, SqlParams> forecastBanksSelect(const QString& comp, const QString& bankFrom, const QString& bankTo)
{
    QString text = u"select * from bank where comp = :comp"_s;
    SqlParams params = { { u":comp"_s, comp } };
    addBankRange(text, params, u"bank_no"_s, bankFrom, bankTo);
    return { text + u" order by bank_no"_s, params };
}

// Picks the series' first day. An invalid base gives an invalid date. A valid today on or before
// base gives today, but never more than 365 days back. Otherwise it is base minus 30 days. For
// example, today 10 days before base gives today, 400 days before gives base − 365, and today
// after base gives base − 30.
QDate forecastStart(const QDate& base, const QDate& today)
{
    if (!base.isValid())
        return {};
    if (today.isValid() && today <= base)
        return std::max(today, base.addDays(-365));
    return base.addDays(-30);
}

// The note as a print row: the bank appears under both "bank" and "bank_no", and amount keeps the
// sign fundsForecast gave it.
QVariantMap DueNote::row() const
{
    return { { u"bank"_s, bank }, { u"bank_no"_s, bank }, { u"ch_type"_s, type }, { u"ch_no"_s, number },
        { u"ch_no2"_s, number2 }, { u"ch_dat1"_s, received }, { u"ch_dat2"_s, due }, { u"ch_dat4"_s, settled },
        { u"ch_cur"_s, currency }, { u"ch_att"_s, counterparty }, { u"ch_ip"_s, counterpartyNo },
        { u"amount"_s, amount } };
}

// Returns the banks of the range, each with its balance at the date, notes due in and out,
// projection and shortfall flag. It also returns the due notes and a daily balance series per bank
// from first to the base date. With a blank date only the bank rows come back, with zero balances
// and notes.
Result<Forecast> fundsForecast(const QSqlDatabase& db, const QString& comp, const QString& date,
    const QString& bankFrom, const QString& bankTo, const QDate& start)
{
    Forecast f;
    // A blank date leaves f.date empty, which skips the whole balance and notes part below.
    f.date = blank(date) ? QString() : date.trimmed();
    const auto [bankText, bankParams] = forecastBanksSelect(comp, bankFrom, bankTo);
    auto bankRows = sql::rows(db, bankText, bankParams);
    if (!bankRows)
        return bankRows.refusal();

    QHash<QString, double> balance;
    QHash<QString, double> notesIn;
    QHash<QString, double> notesOut;
    // Per bank and day the movements after the start, and the notes due.
    QHash<QString, QMap<QString, double>> dayMoves;
    QHash<QString, double> atStart;
    const QDate base = QDate::fromString(f.date, QString::fromLatin1(kDateFormat));
    // The series starts at the earlier of start and base, so a start after the base date is
    // clamped to base; an invalid base gives no series.
    const QDate first = base.isValid() ? (start.isValid() ? std::min(start, base) : base) : QDate();
    const QString firstText = first.toString(QString::fromLatin1(kDateFormat));

    if (!f.date.isEmpty()) {
        // Each bank's balance at the base date: its monthly sums before the
        // base date's month, and the movements of that month.
        auto [balanceText, params] = banks::balanceAt(u"b.comp"_s, u"b.bank_no"_s, f.date);
        QString text = u"select b.bank_no, "_s + balanceText + u" as tol from bank b where b.comp = :comp"_s;
        params.append({ u":comp"_s, comp });
        addBankRange(text, params, u"b.bank_no"_s, bankFrom, bankTo);
        auto sums = sql::rows(db, text, params);
        if (!sums)
            return sums.refusal();
        for (const QSqlRecord& r : *sums)
            balance.insert(sql::text(r, u"bank_no"_s), sql::field(r, u"tol"_s).toDouble());
        // The movements of each day after the first, per bank (the banks
        // first, so that each reads its own short range of the index); the
        // balance at the first day is what they leave of the base date's.
        QString days = u"select b.bank_no, o.cop_dat, coalesce(sum(o.cop_Lamou), 0) as tol from bank b"
                       u" cross join cash_op o where b.comp = :comp and o.comp = b.comp and o.cop_BID = b.bank_no"
                       u" and o.cop_dat > :first and o.cop_dat <= :date"_s;
        SqlParams dayParams = { { u":comp"_s, comp }, { u":first"_s, firstText }, { u":date"_s, f.date } };
        addBankRange(days, dayParams, u"b.bank_no"_s, bankFrom, bankTo);
        auto moves = sql::rows(db, days + u" group by b.bank_no, o.cop_dat"_s, dayParams);
        if (!moves)
            return moves.refusal();
        // atStart begins as the base-date balance, and each day's movement after first is taken
        // off. What remains is the balance at the end of the first day. For example, a balance of
        // 500 with later moves of +100 and -30 leaves 430.
        for (auto it = balance.cbegin(); it != balance.cend(); ++it)
            atStart.insert(it.key(), it.value());
        for (const QSqlRecord& r : *moves) {
            const QString bank = sql::text(r, u"bank_no"_s);
            const double amount = sql::field(r, u"tol"_s).toDouble();
            dayMoves[bank][sql::text(r, u"cop_dat"_s)] += amount;
            atStart[bank] -= amount;
        }

        // The notes due by the base date, each through the bank its money
        // moves through, within the bank range: receivables deposited for
        // collection, payables not yet cashed (each a range of the
        // (comp, ch_type, ch_stat, ch_dat2) index).
        f.notes.clear();
        for (const bool receivable : { true, false }) {
            QString notes = u"select ch_type, ch_no, ch_no2, ch_dat1, ch_dat2, ch_dat4, ch_cur, ch_att, ch_ip, ch_amou, "_s
                + (receivable ? u"ch_CBID"_s : u"ch_NBID"_s)
                + u" from che where comp = :comp and ch_type = :type and ch_dat2 <= :date"_s;
            SqlParams noteParams = { { u":comp"_s, comp }, { u":type"_s, receivable ? u"應收票據"_s : u"應付票據"_s },
                { u":date"_s, f.date } };
            // Receivables count only with status 託收, through ch_CBID; payables count with status
            // 未處理 or 票被領取, through ch_NBID.
            notes += receivable ? u" and ch_stat = '託收'"_s : u" and ch_stat in ('未處理', '票被領取')"_s;
            addBankRange(notes, noteParams, receivable ? u"ch_CBID"_s : u"ch_NBID"_s, bankFrom, bankTo);
            auto q = sql::exec(db, notes, noteParams);
            if (!q)
                return q.refusal();
            while (q->next()) {
                // Column 10 is the bank column appended after ch_amou, so it fills bank; the other
                // values follow the select list's order.
                DueNote n { q->value(10).toString(), q->value(0).toString(), q->value(1).toString(),
                    q->value(2).toString(), q->value(3).toString(), q->value(4).toString(), q->value(5).toString(),
                    q->value(6).toString(), q->value(7).toString(), q->value(8).toString(), q->value(9).toDouble() };
                (receivable ? notesIn : notesOut)[n.bank] += n.amount;
                // notesIn and notesOut were just given the positive amount. Only after that is a
                // payable's amount negated, so the note rows and the daily series carry it as an
                // outflow.
                if (!receivable)
                    n.amount = -n.amount;
                // A note due on or before the first day is folded into the starting balance; a
                // later one lands on its due day, as a movement would.
                if (n.due <= firstText)
                    atStart[n.bank] += n.amount;
                else
                    dayMoves[n.bank][n.due] += n.amount;
                f.notes.append(std::move(n));
            }
        }
        // As the list prints them: by date received, then number.
        std::sort(f.notes.begin(), f.notes.end(), [](const DueNote& a, const DueNote& b) {
            // Notes are ordered by received date using a case-sensitive compare, and ties fall
            // back to the note number.
            if (const int c = QString::compare(a.received, b.received); c != 0)
                return c < 0;
            return a.number < b.number;
        });
    }

    // Banks come in forecastBanksSelect order; a bank with no balance or no notes gets 0 for each
    // through value().
    for (const QSqlRecord& r : *bankRows) {
        const QString bank = sql::text(r, u"bank_no"_s);
        const double b = balance.value(bank);
        const double in = notesIn.value(bank);
        // projected is balance + notes in − notes out, and short is set when it falls below
        // bank_sum1. For example, 100000 + 20000 − 50000 = 70000, which against a bank_sum1 of
        // 80000 gives short true.
        const double out = notesOut.value(bank);
        f.banks.append({ { u"bank"_s, bank }, { u"bank_no"_s, bank }, { u"name"_s, sql::text(r, u"bank_name"_s) },
            { u"currency"_s, sql::text(r, u"bank_cur"_s) }, { u"bank_acc"_s, sql::text(r, u"bank_acc"_s) },
            { u"bank_Bam"_s, sql::field(r, u"bank_Bam"_s).toDouble() },
            { u"bank_sum1"_s, sql::field(r, u"bank_sum1"_s).toDouble() }, { u"balance"_s, b }, { u"notes_in"_s, in },
            { u"notes_out"_s, out }, { u"projected"_s, b + in - out },
            { u"short"_s, b + in - out < sql::field(r, u"bank_sum1"_s).toDouble() } });
    }

    // One label per calendar day from first to base inclusive, and one value per bank for each of
    // them.
    if (base.isValid()) {
        for (QDate d = first; d <= base; d = d.addDays(1))
            f.days.append(d.toString(QString::fromLatin1(kDateFormat)));
        for (const QVariantMap& b : std::as_const(f.banks)) {
            const QString bank = b.value(u"bank"_s).toString();
            const QMap<QString, double> moves = dayMoves.value(bank);
            double running = atStart.value(bank);
            QList<double> values;
            values.reserve(f.days.size());
            auto next = moves.cbegin();
            for (const QString& day : std::as_const(f.days)) {
                // moves is ordered by day text, so one forward pass adds every movement up to each
                // day. Notes are due by the base date and movements end there, so a bank's last
                // value comes to its projected amount.
                for (; next != moves.cend() && next.key() <= day; ++next)
                    if (next.key() > firstText)
                        running += next.value();
                values.append(running);
            }
            f.daily.insert(bank, values);
        }
    }
    return f;
}

// A line chart of fixed size, 680 by 260, with one series per bank labelled by number and name.
// Each axis label is the day text from its sixth character on.
ChartData forecastChart(const Forecast& forecast)
{
    ChartData chart;
    chart.name = u"daily"_s;
    chart.type = ChartData::Type::Line;
    chart.width = 680;
    chart.height = 260;
    for (const QString& d : forecast.days)
        chart.labels.append(d.mid(5));
    for (const QVariantMap& b : forecast.banks) {
        const QString bank = b.value(u"bank"_s).toString();
        chart.series.append({ bank + u' ' + b.value(u"name"_s).toString(), forecast.daily.value(bank) });
    }
    return chart;
}

// elist6 prints in landscape: the banks as master, the due notes and the per-bank balance rows as
// details joined on bank_no, and the company.
Result<ReportData> forecastPrintData(const QSqlDatabase& db, const QString& comp, const Forecast& forecast,
    const QString& dateText, const QString& bankFromText, const QString& bankToText)
{
    auto company = companyRecord(db, comp);
    if (!company)
        return company.refusal();
    // P02 is the text "0" when no base date was given; otherwise it is the base-date balance as
    // numberText.
    QList<QVariantMap> balances;
    for (const QVariantMap& b : forecast.banks)
        balances.append({ { u"bank_no"_s, b.value(u"bank"_s) }, { u"P00"_s, comp }, { u"P01"_s, b.value(u"bank"_s) },
            { u"P02"_s, forecast.date.isEmpty() ? u"0"_s : numberText(b.value(u"balance"_s).toDouble()) } });
    QList<QVariantMap> noteRows;
    noteRows.reserve(forecast.notes.size());
    for (const DueNote& n : forecast.notes)
        noteRows.append(n.row());
    ReportData data;
    data.templateName = u"elist6"_s;
    data.title = u"銀行資金預估表"_s;
    data.landscape = true;
    data.sources = {
        { u"frxDBDataset1"_s,
            { { u"bank_no"_s }, { u"name"_s }, { u"currency"_s }, { u"bank_acc"_s }, { u"bank_Bam"_s, ValueKind::Amount, 2 },
                { u"bank_sum1"_s, ValueKind::Amount, 2 }, { u"balance"_s, ValueKind::Amount, 2 },
                { u"notes_in"_s, ValueKind::Amount, 2 }, { u"notes_out"_s, ValueKind::Amount, 2 },
                { u"projected"_s, ValueKind::Amount, 2 }, { u"short"_s } },
            forecast.banks },
        { u"frxDBDataset2"_s,
            { { u"bank_no"_s }, { u"ch_type"_s }, { u"ch_no"_s }, { u"ch_no2"_s }, { u"ch_dat2"_s, ValueKind::Date },
                { u"ch_dat4"_s, ValueKind::Date }, { u"ch_cur"_s }, { u"amount"_s, ValueKind::Amount, 2 }, { u"ch_att"_s } },
            noteRows, u"frxDBDataset1"_s, { u"bank_no"_s } },
        { u"frxDBDataset3"_s, { { u"bank_no"_s }, { u"P00"_s }, { u"P01"_s }, { u"P02"_s, ValueKind::Amount, 2 } },
            balances, u"frxDBDataset1"_s, { u"bank_no"_s } },
        { u"frxDBDataset4"_s, companyColumnsOf(*company), companyRows(*company) },
    };
    // "chart" tells the template whether a daily series exists, and the chart itself is attached
    // only in that case.
    data.variables = { { u"T1"_s, u"銀行資金預估表"_s }, { u"cda"_s, dateText }, { u"cdb"_s, bankFromText },
        { u"cdc"_s, bankToText }, { u"chart"_s, !forecast.days.isEmpty() } };
    data.dateVariables = { u"cda"_s };
    data.company = *company;
    if (!forecast.days.isEmpty())
        data.charts = { forecastChart(forecast) };
    return data;
}

} // namespace korvessa::reports::cashier
