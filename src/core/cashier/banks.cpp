#include "core/cashier/banks.h"

#include "core/common/dates.h"
#include "core/common/managementnumbers.h"
#include "core/common/money.h"
#include "core/db/database.h"
#include "core/db/dataset.h"

namespace korvessa::banks {

using namespace Qt::StringLiterals;

namespace {

Refusal refusal(const QString& text, const char* field = nullptr)
{
    return Refusal::rule(QString::fromUtf8(kCaption), text, field ? QString::fromUtf8(field) : QString());
}

// Amounts typed into a bank row keep the decimals of its currency.
Status roundAmounts(DataSet& set, const QSqlDatabase& db, const QString& comp)
{
    for (int row = 0; row < set.count(); ++row) {
        if (set.rowChange(row) == DataSet::RowChange::None)
            continue;
        auto pattern = sql::scalar(db, u"select cuery_for from cuery where comp = :comp and cuery_no = :cur"_s,
            { { u":comp"_s, comp }, { u":cur"_s, set.value(row, u"bank_cur"_s) } });
        if (!pattern)
            return pattern.refusal();
        for (const QString& column : { u"bank_Bam"_s, u"bank_sum1"_s, u"bank_sum2"_s }) {
            const QVariant v = set.value(row, column);
            if (v.isNull() || v.toString().trimmed().isEmpty())
                continue;
            const auto rounded = money::round(v.toString(), pattern->toString());
            if (!rounded)
                return refusal(u"金額格式錯誤！請重新輸入！"_s);
            set.setValue(row, set.columnIndex(column), *rounded);
        }
    }
    return {};
}

} // namespace

QVariantMap newBank(const QString& comp, const QString& firstKind)
{
    return { { u"comp"_s, comp }, { u"bank_dat"_s, todayText() }, { u"bank_Bdat"_s, todayText() },
        { u"bank_type"_s, firstKind } };
}

Result<QStringList> depositKinds(const QSqlDatabase& db)
{
    auto rows = sql::rows(db, u"select cat_name from catlog where cat_type = :kind"_s, { { u":kind"_s, u"B_type"_s } });
    if (!rows)
        return rows.refusal();
    QStringList kinds;
    for (const QSqlRecord& r : *rows)
        kinds.append(sql::text(r, u"cat_name"_s));
    return kinds;
}

Result<QStringList> currencyCodes(const QSqlDatabase& db, const QString& comp)
{
    auto rows = sql::rows(db, u"select cuery_no from cuery where comp = :comp"_s, { { u":comp"_s, comp } });
    if (!rows)
        return rows.refusal();
    QStringList codes;
    for (const QSqlRecord& r : *rows)
        codes.append(sql::text(r, u"cuery_no"_s));
    return codes;
}

std::pair<QString, SqlParams> listSelect(const QString& comp, const QString& search)
{
    QString text = u"select * from bank where comp = :comp"_s;
    SqlParams params = { { u":comp"_s, comp } };
    if (!search.isEmpty()) {
        const auto [condition, values] = DataSet::containsCondition({ u"bank_no"_s, u"bank_name"_s }, search);
        text += u" and "_s + condition;
        params += values;
    }
    return { text + u" order by bank_no"_s, params };
}

Status checkNumberFree(const QSqlDatabase& db, const QString& comp, const QString& number)
{
    auto taken = sql::exists(db, u"select bank_no from bank where comp = :comp and bank_no = :no"_s,
        { { u":comp"_s, comp }, { u":no"_s, number } });
    if (!taken)
        return taken.refusal();
    if (*taken)
        return refusal(u"銀行編號重複！請重新輸入！"_s, kNumberField);
    return {};
}

Status checkRow(const DataSet& banks)
{
    return banks.checkRequired({
        { u"bank_no"_s, u"請輸入銀行編號！"_s, QString::fromUtf8(kNumberField) },
        { u"bank_name"_s, u"請輸入銀行名稱！"_s, QString::fromUtf8(kNameField) },
        { u"bank_acc"_s, u"請輸入銀行帳號！"_s, QString::fromUtf8(kAccountField) },
        { u"bank_cur"_s, u"請輸入銀行幣別！"_s, QString::fromUtf8(kCurrencyField) },
    });
}

Status save(DataSet& set, const QString& comp)
{
    if (Status s = checkRow(set); !s)
        return s;
    const QSqlDatabase db = set.database();
    if (Status s = roundAmounts(set, db, comp); !s)
        return s;
    return set.save([&]() -> Status {
        for (int row = 0; row < set.count(); ++row) {
            if (set.rowChange(row) != DataSet::RowChange::Inserted)
                continue;
            const QString number = set.value(row, u"bank_no"_s).toString();
            if (Status s = numbers::serialise(db, lockKey(comp, number)); !s)
                return s;
            if (Status s = checkNumberFree(db, comp, number); !s)
                return s;
        }
        return {};
    });
}

Result<std::optional<QString>> checkLedgerAccount(const QSqlDatabase& db, const QString& comp, const QString& code)
{
    if (code.size() < 4)
        return std::optional<QString>();
    QString escaped = code;
    escaped.replace(u'!', u"!!"_s).replace(u'%', u"!%"_s).replace(u'_', u"!_"_s);
    auto count = sql::scalar(db, u"select count(*) from acct where comp = :comp and acct_4 like :code escape '!'"_s,
        { { u":comp"_s, comp }, { u":code"_s, QString(escaped + u'%') } });
    if (!count)
        return count.refusal();
    if (count->toInt() > 1)
        return refusal(u"必須輸入明細科目！"_s, kLedgerAccountField);
    return std::optional<QString>(code);
}

Status remove(const QSqlDatabase& db, const QString& comp, const QString& number)
{
    Transaction tx(db);
    if (!tx.started())
        return tx.started();
    if (Status s = numbers::serialise(db, lockKey(comp, number)); !s)
        return s;
    const SqlParams params = { { u":comp"_s, comp }, { u":no"_s, number } };
    auto moved = sql::exists(db, u"select cop_BID from cash_op where comp = :comp and cop_BID = :no"_s, params);
    if (!moved)
        return moved.refusal();
    if (*moved)
        return refusal(u"銀行已有異動歷史，不得刪除！"_s);
    auto noted
        = sql::exists(db, u"select ch_no from che where comp = :comp and (ch_NBID = :no or ch_CBID = :no)"_s, params);
    if (!noted)
        return noted.refusal();
    if (*noted)
        return refusal(u"票據已帶銀行資料，不得刪除！"_s);
    if (Status s = sql::execute(db, u"delete from bank where comp = :comp and bank_no = :no"_s, params); !s)
        return s;
    return tx.commit();
}

std::pair<QString, SqlParams> historySelect(
    const QString& comp, const QString& number, const QString& from, const QString& to)
{
    QString text = u"select * from cash_op where comp = :comp and cop_BID = :bank"_s;
    SqlParams params = { { u":comp"_s, comp }, { u":bank"_s, number } };
    if (!from.isEmpty()) {
        text += u" and cop_dat >= :from"_s;
        params.append({ u":from"_s, from });
    }
    if (!to.isEmpty()) {
        text += u" and cop_dat <= :to"_s;
        params.append({ u":to"_s, to });
    }
    return { text + u" order by cop_dat, cop_No, cop_type, cop_Lamou"_s, params };
}

std::pair<QString, SqlParams> balanceAt(const QString& comp, const QString& bank, const QString& date)
{
    if (date.isEmpty()) {
        return { u"(select coalesce(sum(m.cm_lamou), 0) from cash_op_month m where m.comp = %1 and m.cm_bid = %2)"_s.arg(
                     comp, bank),
            {} };
    }
    // A date's month is its first seven characters: a movement of an
    // earlier month is dated before it, one of a later month after it,
    // whatever its text, so the two parts add up to every movement dated
    // up to the date.
    return { u"((select coalesce(sum(m.cm_lamou), 0) from cash_op_month m where m.comp = %1 and m.cm_bid = %2"
             u" and m.cm_mon < :balance_month)"
             u" + (select coalesce(sum(o.cop_Lamou), 0) from cash_op o where o.comp = %1 and o.cop_BID = %2"
             u" and o.cop_dat >= :balance_first and o.cop_dat <= :balance_date))"_s.arg(comp, bank),
        { { u":balance_month"_s, date.left(7) }, { u":balance_first"_s, date.left(7) }, { u":balance_date"_s, date } } };
}

Result<double> balance(const QSqlDatabase& db, const QString& comp, const QString& number, const QString& date)
{
    auto [text, params] = balanceAt(u":comp"_s, u":bank"_s, date);
    params += SqlParams { { u":comp"_s, comp }, { u":bank"_s, number } };
    auto sum = sql::scalar(db, u"select "_s + text, params);
    if (!sum)
        return sum.refusal();
    return sum->toDouble();
}

Result<QList<Balance>> balances(const QSqlDatabase& db, const QString& comp, const QString& only, const QString& date)
{
    QString text = u"select bank_no, bank_name, bank_cur, cuery_for from bank"
                   u" left join cuery on cuery.comp = bank.comp and cuery_no = bank_cur where bank.comp = :comp"_s;
    SqlParams params = { { u":comp"_s, comp } };
    if (!only.isEmpty()) {
        text += u" and bank_no = :bank"_s;
        params.append({ u":bank"_s, only });
    }
    auto rows = sql::rows(db, text + u" order by bank_no"_s, params);
    if (!rows)
        return rows.refusal();
    QList<Balance> list;
    for (const QSqlRecord& r : *rows) {
        Balance b { sql::text(r, u"bank_no"_s), sql::text(r, u"bank_name"_s), sql::text(r, u"bank_cur"_s),
            sql::text(r, u"cuery_for"_s), 0 };
        auto sum = balance(db, comp, b.bank, date);
        if (!sum)
            return sum.refusal();
        // Sums of rounded amounts are rounded once more to the currency.
        b.balance = b.pattern.isEmpty() ? *sum : money::round(*sum, b.pattern);
        list.append(b);
    }
    return list;
}

QString lockKey(const QString& comp, const QString& number)
{
    return u"bank|"_s + comp + u'|' + number;
}

} // namespace korvessa::banks
