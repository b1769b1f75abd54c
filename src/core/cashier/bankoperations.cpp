#include "core/cashier/bankoperations.h"

#include "core/cashier/banks.h"
#include "core/common/csv.h"
#include "core/common/dates.h"
#include "core/common/managementnumbers.h"
#include "core/common/money.h"
#include "core/db/audit.h"
#include "core/db/batchinsert.h"
#include "core/db/database.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace korvessa::bankops {

using namespace Qt::StringLiterals;

namespace {

const numbers::Series kSeries { u"cash_op"_s, u"cop_No"_s };

// The rows of the three kinds of this window, not those of note processing.
const QString kOwnKinds = u"cop_type in ('存款作業', '提款作業', '銀行轉出')"_s;

Refusal refusal(const QString& text, const char* field = nullptr)
{
    return Refusal::rule(QString::fromUtf8(kCaption), text, field ? QString::fromUtf8(field) : QString());
}

bool isTransfer(const Operation& op)
{
    return op.type == QString::fromUtf8(kTransfer);
}

QVariant stored(const QString& text)
{
    return text.isNull() ? QString(u""_s) : text;
}

// Takes the locks of a write in one order for everyone: the banks by number,
// then the operation's numbers of its day.
Status lockFor(const QSqlDatabase& db, const QString& comp, QStringList bankNumbers, const QString& number)
{
    bankNumbers.removeAll(QString());
    std::sort(bankNumbers.begin(), bankNumbers.end());
    bankNumbers.erase(std::unique(bankNumbers.begin(), bankNumbers.end()), bankNumbers.end());
    for (const QString& bank : std::as_const(bankNumbers)) {
        if (Status s = numbers::serialise(db, banks::lockKey(comp, bank)); !s)
            return s;
    }
    if (!number.isEmpty())
        return numbers::serialise(db, u"cash_op|"_s + comp + u'|' + number.left(number.size() - 2));
    return {};
}

// Removes the saved rows of `number`, refusing when one of them has a
// voucher. The delete itself re-checks finc_no, so a voucher made by
// someone else between the read and the delete is caught as well.
Status removeRows(const QSqlDatabase& db, const QString& comp, const QString& number)
{
    const SqlParams params = { { u":comp"_s, comp }, { u":no"_s, number } };
    auto voucher = sql::scalar(db,
        u"select max(finc_no) from cash_op where comp = :comp and cop_No = :no and "_s + kOwnKinds
            + u" and finc_no is not null and finc_no <> ''"_s,
        params);
    if (!voucher)
        return voucher.refusal();
    if (!voucher->isNull())
        return refusal(u"此筆作業已轉製傳票（%1），不可修改或刪除！"_s.arg(voucher->toString()));
    auto total = sql::scalar(
        db, u"select count(*) from cash_op where comp = :comp and cop_No = :no and "_s + kOwnKinds, params);
    if (!total)
        return total.refusal();
    auto gone = sql::execute(db,
        u"delete from cash_op where comp = :comp and cop_No = :no and "_s + kOwnKinds
            + u" and (finc_no is null or finc_no = '')"_s,
        params);
    if (!gone)
        return gone.refusal();
    if (*gone != total->toInt())
        return refusal(u"此筆作業已轉製傳票，不可修改或刪除！"_s);
    return sql::execute(db, u"delete from cash where comp = :comp and cash_no = :no"_s, params);
}

QList<std::pair<QString, QVariant>> pairs(const QStringList& columns, const QVariantList& values)
{
    QList<std::pair<QString, QVariant>> list;
    for (int i = 0; i < columns.size(); ++i)
        list.append({ columns.at(i), values.at(i) });
    return list;
}

// An operation as the audit trail keeps it: its movements and its
// petty-cash row.
Result<QByteArray> storedJson(const QSqlDatabase& db, const QString& comp, const QString& number)
{
    const SqlParams params = { { u":comp"_s, comp }, { u":no"_s, number } };
    auto movements = audit::rowsJson(db,
        u"select * from cash_op where comp = :comp and cop_No = :no and "_s + kOwnKinds + u" order by cop_Lamou"_s,
        params);
    if (!movements)
        return movements.refusal();
    if (movements->isEmpty())
        return QByteArray();
    auto mirror = audit::rowsJson(db, u"select * from cash where comp = :comp and cash_no = :no"_s, params);
    if (!mirror)
        return mirror.refusal();
    audit::JsonObject o;
    o.raw(u"cash_op", *movements);
    if (!mirror->isEmpty())
        o.raw(u"cash", *mirror);
    return o.bytes();
}

Status insertRows(const QSqlDatabase& db, const Operation& op)
{
    auto r = rows(op);
    if (!r)
        return r.refusal();
    for (const QVariantList& movement : std::as_const(r->movements)) {
        if (Status s = sql::insert(db, u"cash_op"_s, pairs(movementColumns(), movement)); !s)
            return s;
    }
    if (r->mirror) {
        if (Status s = sql::insert(db, u"cash"_s, pairs(mirrorColumns(), *r->mirror)); !s)
            return s;
    }
    return {};
}

Leg legOf(const QSqlRecord& r)
{
    return { sql::text(r, u"cop_BID"_s), sql::text(r, u"cop_BAcc"_s), sql::text(r, u"cop_BName"_s),
        sql::text(r, u"cop_cur"_s), sql::field(r, u"cop_num"_s).toDouble(), sql::text(r, u"cop_for"_s),
        sql::field(r, u"cop_amou"_s).toDouble() };
}

} // namespace

const QStringList& types()
{
    static const QStringList list
        = { QString::fromUtf8(kDeposit), QString::fromUtf8(kWithdrawal), QString::fromUtf8(kTransfer) };
    return list;
}

QString letter(const QString& type)
{
    if (type == QString::fromUtf8(kDeposit))
        return u"S"_s;
    if (type == QString::fromUtf8(kWithdrawal))
        return u"W"_s;
    if (type == QString::fromUtf8(kTransfer))
        return u"T"_s;
    return {};
}

Operation newOperation(const QString& comp, const QString& user, const QString& date)
{
    Operation op;
    op.comp = comp;
    op.type = QString::fromUtf8(kDeposit);
    op.date = date;
    op.user = user;
    op.enteredOn = todayText();
    return op;
}

Result<Leg> bankLeg(const QSqlDatabase& db, const QString& comp, const QString& number, const QString& field)
{
    auto row = sql::first(db,
        u"select bank_no, bank_acc, bank_name, bank_cur, cuery_num, cuery_for from bank"
        u" left join cuery on cuery.comp = bank.comp and cuery_no = bank_cur"
        u" where bank.comp = :comp and bank_no = :no"_s,
        { { u":comp"_s, comp }, { u":no"_s, number } });
    if (!row)
        return row.refusal();
    if (!*row)
        return Refusal::rule(QString::fromUtf8(kCaption), u"無此銀行！請重新輸入銀行！"_s, field);
    const QSqlRecord& r = **row;
    const QVariant rate = sql::field(r, u"cuery_num"_s);
    return Leg { sql::text(r, u"bank_no"_s), sql::text(r, u"bank_acc"_s), sql::text(r, u"bank_name"_s),
        sql::text(r, u"bank_cur"_s), rate.isNull() ? 1.0 : rate.toDouble(), sql::text(r, u"cuery_for"_s), 0 };
}

Result<double> typedAmount(const QString& text, const Leg& leg, const QString& field)
{
    const auto value = money::round(text, leg.pattern);
    if (!value)
        return Refusal::rule(QString::fromUtf8(kCaption), u"請輸入金額！"_s, field);
    return *value;
}

Status check(const Operation& op)
{
    if (op.type.trimmed().isEmpty() || letter(op.type).isEmpty())
        return refusal(u"作業類別不可為空！請重新確認！"_s, kTypeField);
    if (op.out.bank.trimmed().isEmpty())
        return refusal(u"請輸入往來銀行！"_s, kBankField);
    if (!(op.out.amount > 0))
        return refusal(u"請輸入金額！"_s, kAmountField);
    if (!isTransfer(op))
        return {};
    if (op.in.bank.trimmed().isEmpty())
        return refusal(u"請輸入往來銀行！"_s, kInBankField);
    if (!(op.in.amount > 0))
        return refusal(u"請輸入金額！"_s, kInAmountField);
    if (op.in.bank == op.out.bank)
        return refusal(u"轉出銀行與轉入銀行相等！請重新確認！"_s, kInBankField);
    // Whole local amounts from the decimal texts: 1.1 at rate 3 and 3.3 at
    // rate 1 are both 3, where the doubles 3.3000000000000003 and 3.3 differ.
    auto outLocal = money::localAmount(op.out.amount, op.out.rate);
    if (!outLocal)
        return outLocal.refusal();
    auto inLocal = money::localAmount(op.in.amount, op.in.rate);
    if (!inLocal)
        return inLocal.refusal();
    if (*outLocal != *inLocal)
        return refusal(u"轉出與轉入不相等！請重新確認！"_s, kInAmountField);
    return {};
}

const QStringList& movementColumns()
{
    static const QStringList list = { u"comp"_s, u"cop_type"_s, u"cop_No"_s, u"cop_dat"_s, u"cop_user"_s, u"cop_dat2"_s,
        u"cop_BID"_s, u"cop_BAcc"_s, u"cop_BName"_s, u"cop_cur"_s, u"cop_num"_s, u"cop_for"_s, u"cop_amou"_s,
        u"cop_Lamou"_s, u"cop_memo"_s };
    return list;
}

const QStringList& mirrorColumns()
{
    static const QStringList list = { u"comp"_s, u"cash_date"_s, u"cash_no"_s, u"cash_type"_s, u"cash_money"_s,
        u"cash_Lamou"_s, u"cash_item"_s, u"cash_user"_s, u"cash_memo"_s };
    return list;
}

Result<Rows> rows(const Operation& op)
{
    Rows r;
    auto movement = [&](const Leg& leg, double signedAmount, const QString& memo) {
        return QVariantList { op.comp, op.type, op.number, op.date, stored(op.user), stored(op.enteredOn), leg.bank,
            stored(leg.account), stored(leg.name), stored(leg.currency), leg.rate, stored(leg.pattern),
            money::round(leg.amount, leg.pattern), signedAmount, stored(memo) };
    };
    const double out = money::round(op.out.amount, op.out.pattern);
    if (isTransfer(op)) {
        r.movements.append(movement(op.out, -out, op.memo));
        r.movements.append(movement(op.in, money::round(op.in.amount, op.in.pattern), {}));
        return r;
    }
    const bool deposit = op.type == QString::fromUtf8(kDeposit);
    r.movements.append(movement(op.out, deposit ? out : -out, op.memo));
    auto local = money::localAmount(out, op.out.rate);
    if (!local)
        return local.refusal();
    // A deposit takes the cash out of the till, a withdrawal brings it in.
    r.mirror = QVariantList { op.comp, op.date, op.number, op.type, *local, deposit ? -*local : *local,
        stored(op.out.name), stored(op.user), QString(op.type + u" 單據號碼:"_s + op.number) };
    return r;
}

Result<QString> save(const QSqlDatabase& db, Operation& op, const QString& original)
{
    if (Status s = check(op); !s)
        return s.refusal();
    if (original.isEmpty() && numbers::prefix(letter(op.type), op.date).isEmpty())
        return refusal(u"日期格式錯誤！請重新輸入日期！"_s);

    Transaction tx(db);
    if (!tx.started())
        return tx.started().refusal();
    QByteArray before;
    const QStringList bankNumbers = { op.out.bank, isTransfer(op) ? op.in.bank : QString() };
    if (original.isEmpty()) {
        if (Status s = lockFor(db, op.comp, bankNumbers, {}); !s)
            return s.refusal();
        auto number = numbers::takeNext(db, kSeries, op.comp, letter(op.type), op.date);
        if (!number)
            return number.refusal();
        op.number = *number;
        op.voucher.clear();
    } else {
        if (Status s = lockFor(db, op.comp, bankNumbers, original); !s)
            return s.refusal();
        // The number, type and date stay as first saved; so do who entered
        // it and when.
        auto saved = sql::first(db,
            u"select cop_type, cop_dat, cop_user, cop_dat2 from cash_op where comp = :comp and cop_No = :no and "_s
                + kOwnKinds + u" order by cop_Lamou"_s,
            { { u":comp"_s, op.comp }, { u":no"_s, original } });
        if (!saved)
            return saved.refusal();
        if (!*saved)
            return Refusal::database(u"資料已被其他使用者修改或刪除，請取消後重新讀取。"_s);
        op.number = original;
        op.type = sql::text(**saved, u"cop_type"_s);
        op.date = sql::text(**saved, u"cop_dat"_s);
        op.user = sql::text(**saved, u"cop_user"_s);
        op.enteredOn = sql::text(**saved, u"cop_dat2"_s);
        if (Status s = check(op); !s)
            return s.refusal();
        auto stored = storedJson(db, op.comp, original);
        if (!stored)
            return stored.refusal();
        before = *stored;
        if (Status s = removeRows(db, op.comp, original); !s)
            return s.refusal();
    }
    for (const QString& bank : bankNumbers) {
        if (bank.isEmpty())
            continue;
        // The bank may have gone since it was chosen.
        auto there = sql::exists(db, u"select bank_no from bank where comp = :comp and bank_no = :no"_s,
            { { u":comp"_s, op.comp }, { u":no"_s, bank } });
        if (!there)
            return there.refusal();
        if (!*there)
            return refusal(u"無此銀行！請重新輸入銀行！"_s, bank == op.out.bank ? kBankField : kInBankField);
    }
    if (Status s = insertRows(db, op); !s)
        return s.refusal();
    auto after = storedJson(db, op.comp, op.number);
    if (!after)
        return after.refusal();
    if (Status s = audit::record(db, op.comp, u"cash_op"_s, op.number, before, *after); !s)
        return s.refusal();
    if (Status s = tx.commit(); !s)
        return s.refusal();
    return op.number;
}

Status remove(const QSqlDatabase& db, const QString& comp, const QString& number)
{
    Transaction tx(db);
    if (!tx.started())
        return tx.started();
    if (Status s = lockFor(db, comp, {}, number); !s)
        return s;
    auto before = storedJson(db, comp, number);
    if (!before)
        return before.refusal();
    if (Status s = removeRows(db, comp, number); !s)
        return s;
    if (!before->isEmpty()) {
        if (Status s = audit::record(db, comp, u"cash_op"_s, number, *before, {}); !s)
            return s;
    }
    return tx.commit();
}

Result<std::optional<Operation>> load(const QSqlDatabase& db, const QString& comp, const QString& number)
{
    auto found = sql::rows(db,
        u"select * from cash_op where comp = :comp and cop_No = :no and "_s + kOwnKinds + u" order by cop_Lamou"_s,
        { { u":comp"_s, comp }, { u":no"_s, number } });
    if (!found)
        return found.refusal();
    if (found->isEmpty())
        return std::optional<Operation>();
    const QSqlRecord& main = found->first(); // the outgoing row sorts first
    Operation op;
    op.comp = comp;
    op.type = sql::text(main, u"cop_type"_s);
    op.date = sql::text(main, u"cop_dat"_s);
    op.number = number;
    op.user = sql::text(main, u"cop_user"_s);
    op.enteredOn = sql::text(main, u"cop_dat2"_s);
    op.memo = sql::text(main, u"cop_memo"_s);
    op.voucher = sql::text(main, u"finc_no"_s);
    op.out = legOf(main);
    if (isTransfer(op) && found->size() > 1)
        op.in = legOf(found->at(1));
    return std::optional<Operation>(op);
}

std::pair<QString, SqlParams> listSelect(
    const QString& comp, const QString& bank, const QString& from, const QString& to)
{
    QString text
        = u"select * from cash_op where comp = :comp"
          u" and (cop_type = '提款作業' or cop_type = '存款作業' or (cop_type = '銀行轉出' and cop_Lamou <= 0))"_s;
    SqlParams params = { { u":comp"_s, comp } };
    if (!bank.isEmpty()) {
        text += u" and cop_BID = :bank"_s;
        params.append({ u":bank"_s, bank });
    }
    if (!from.isEmpty()) {
        text += u" and cop_dat >= :from"_s;
        params.append({ u":from"_s, from });
    }
    if (!to.isEmpty()) {
        text += u" and cop_dat <= :to"_s;
        params.append({ u":to"_s, to });
    }
    return { text + u" order by cop_dat, cop_No"_s, params };
}

// ---- import --------------------------------------------------------------

const QStringList& importColumns()
{
    static const QStringList list
        = { u"type"_s, u"date"_s, u"bank"_s, u"amount"_s, u"to_bank"_s, u"to_amount"_s, u"memo"_s };
    return list;
}

namespace {

QString typeOf(const QString& text)
{
    const QString t = text.trimmed();
    for (const QString& type : types()) {
        if (t == type || t.compare(letter(type), Qt::CaseInsensitive) == 0)
            return type;
    }
    return {};
}

struct Parsed {
    qint64 row = 0;
    Operation op;
};

} // namespace

Result<ImportResult> importCsv(const QSqlDatabase& db, const QString& comp, const QString& user, QIODevice& file)
{
    ImportResult result;
    csv::CheckedReader reader(file);
    if (!reader.readHeader())
        return Refusal::rule(QString::fromUtf8(kCaption), u"檔案沒有標題列"_s);
    QHash<QString, qsizetype> at;
    for (const QString& column : importColumns()) {
        const qsizetype i = reader.column(column);
        if (i < 0)
            return Refusal::rule(QString::fromUtf8(kCaption), u"缺少欄位 %1"_s.arg(column));
        at.insert(column, i);
    }
    auto cell = [&](const QString& column) { return reader.text(at.value(column)); };

    // Checked whole first, the banks read once each.
    QHash<QString, Result<Leg>> legs;
    auto legFor = [&](const QString& number) -> Result<Leg> {
        auto it = legs.find(number);
        if (it == legs.end())
            it = legs.insert(number, bankLeg(db, comp, number));
        return *it;
    };
    const QString today = todayText();
    QList<Parsed> parsed;
    while (reader.next()) {
        const qint64 row = reader.row();
        auto refuse = [&](const QString& text) { result.refusals.append(csv::rowMessage(row, text)); };
        if (!reader.faults().isEmpty()) {
            for (const QString& fault : reader.faults())
                refuse(fault);
            continue;
        }
        Operation op = newOperation(comp, user, cell(u"date"_s));
        op.enteredOn = today;
        op.type = typeOf(cell(u"type"_s));
        if (op.type.isEmpty()) {
            refuse(u"作業類別不可為空！請重新確認！"_s);
            continue;
        }
        if (numbers::prefix(letter(op.type), op.date).isEmpty()) {
            refuse(u"日期格式錯誤！請重新輸入日期！"_s);
            continue;
        }
        op.memo = cell(u"memo"_s);
        if (reader.characters(at.value(u"memo"_s)) > 50) {
            refuse(u"備註超過50個字！"_s);
            continue;
        }
        auto side = [&](const QString& bankColumn, const QString& amountColumn, Leg& leg) -> Status {
            const QString bank = cell(bankColumn);
            if (bank.isEmpty())
                return {};
            auto found = legFor(bank);
            if (!found)
                return found.refusal();
            leg = *found;
            auto amount = typedAmount(cell(amountColumn), leg);
            if (!amount)
                return amount.refusal();
            leg.amount = *amount;
            return {};
        };
        if (Status s = side(u"bank"_s, u"amount"_s, op.out); !s) {
            if (s.refusal().kind == Refusal::Kind::Database)
                return s.refusal();
            refuse(s.refusal().text);
            continue;
        }
        if (isTransfer(op)) {
            if (Status s = side(u"to_bank"_s, u"to_amount"_s, op.in); !s) {
                if (s.refusal().kind == Refusal::Kind::Database)
                    return s.refusal();
                refuse(s.refusal().text);
                continue;
            }
        } else if (!cell(u"to_bank"_s).isEmpty() || !cell(u"to_amount"_s).isEmpty()) {
            refuse(u"只有銀行轉出可填轉入銀行與轉入金額！"_s);
            continue;
        }
        if (Status s = check(op); !s) {
            refuse(s.refusal().text);
            continue;
        }
        if (Status s = rows(op); !s) {
            refuse(s.refusal().text);
            continue;
        }
        parsed.append({ row, op });
    }
    if (const QString unclosed = reader.unterminatedQuote(); !unclosed.isEmpty())
        result.refusals.append(csv::rowMessage(reader.row(), unclosed));
    if (!result.refusals.isEmpty())
        return result;

    Transaction tx(db);
    if (!tx.started())
        return tx.started().refusal();
    QStringList banksUsed(legs.keyBegin(), legs.keyEnd());
    if (Status s = lockFor(db, comp, banksUsed, {}); !s)
        return s.refusal();
    for (const QString& bank : std::as_const(banksUsed)) {
        auto there = bankLeg(db, comp, bank);
        if (!there)
            return there.refusal();
    }
    BatchInsert movements(db, u"cash_op"_s, movementColumns());
    BatchInsert mirrors(db, u"cash"_s, mirrorColumns());
    QHash<QString, QString> last; // prefix → the last number given
    for (Parsed& p : parsed) {
        const QString prefix = numbers::prefix(letter(p.op.type), p.op.date);
        auto it = last.find(prefix);
        if (it == last.end()) {
            auto first = numbers::takeNext(db, kSeries, comp, letter(p.op.type), p.op.date);
            if (!first) {
                if (first.refusal().kind == Refusal::Kind::Database)
                    return first.refusal();
                result.refusals.append(csv::rowMessage(p.row, first.refusal().text));
                return result;
            }
            it = last.insert(prefix, *first);
        } else {
            const QString next = numbers::after(prefix, *it);
            if (next.isEmpty()) {
                result.refusals.append(csv::rowMessage(p.row, u"本日此類單據已達99筆，無法再編號！請改用其他日期！"_s));
                return result;
            }
            *it = next;
        }
        p.op.number = *it;
        auto r = rows(p.op);
        if (!r)
            return r.refusal();
        QList<QByteArray> written;
        for (const QVariantList& movement : std::as_const(r->movements)) {
            if (Status s = movements.add(movement); !s)
                return s.refusal();
            written.append(audit::json(pairs(movementColumns(), movement)));
        }
        audit::JsonObject entry;
        entry.raw(u"cash_op", written.size() == 1 ? written.first() : audit::jsonArray(written));
        if (r->mirror) {
            if (Status s = mirrors.add(*r->mirror); !s)
                return s.refusal();
            entry.raw(u"cash", audit::json(pairs(mirrorColumns(), *r->mirror)));
        }
        if (Status s = audit::record(db, comp, u"cash_op"_s, p.op.number, {}, entry.bytes()); !s)
            return s.refusal();
    }
    if (Status s = movements.finish(); !s)
        return s.refusal();
    if (Status s = mirrors.finish(); !s)
        return s.refusal();
    if (Status s = tx.commit(); !s)
        return s.refusal();
    result.operations = int(parsed.size());
    return result;
}

} // namespace korvessa::bankops
