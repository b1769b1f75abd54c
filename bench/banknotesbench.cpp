#include "banknotesbench.h"

#include "core/cashier/bankoperations.h"
#include "core/common/dates.h"
#include "core/common/managementnumbers.h"
#include "core/db/batchinsert.h"
#include "core/db/database.h"
#include "core/db/sql.h"
#include "core/transfer/banknotes.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <iterator>

namespace korvessa::bench {

using namespace Qt::StringLiterals;

namespace {

bool refused(const QString& step, const Status& status)
{
    if (status)
        return false;
    QTextStream(stderr) << step << u": "_s << status.refusal().text << Qt::endl;
    return true;
}

template <typename T> bool refused(const QString& step, const Result<T>& result)
{
    if (result)
        return false;
    QTextStream(stderr) << step << u": "_s << result.refusal().text << Qt::endl;
    return true;
}

QString numbered(const QString& letter, const QString& date, qint64 sequence)
{
    return numbers::prefix(letter, date) + QString::number(sequence + 1).rightJustified(2, u'0');
}

} // namespace

bool runBankNotes(const QSqlDatabase& db, const QString& comp, qint64 documents, int year, const Figure& figure)
{
    QElapsedTimer clock;
    clock.start();
    const QDate first(year, 1, 1);
    const int days = int(first.daysTo(QDate(year + 1, 1, 1)));
    const qint64 operations = documents / 2;
    const qint64 cashings = documents - operations;
    // A processing number of a day ends at 99, as do the numbers of each
    // bank-operation type.
    constexpr int kNotesPerProcessing = 10;
    if (operations > qint64(days) * 3 * 99 || cashings > qint64(days) * 99 * kNotesPerProcessing) {
        QTextStream(stderr) << u"bank and note transfer: too many documents for one year"_s << Qt::endl;
        return false;
    }
    {
        Transaction tx(db);
        for (const auto& [no, account] : { std::pair { u"BN1"_s, u"1102"_s }, std::pair { u"BN2"_s, u"1104"_s } }) {
            if (refused(u"banks"_s,
                    sql::insert(db, u"bank"_s,
                        { { u"comp"_s, comp }, { u"bank_no"_s, no }, { u"bank_name"_s, QString(u"轉帳銀行"_s + no) },
                            { u"bank_acc"_s, QString(u"123-"_s + no) }, { u"bank_cur"_s, u"NT"_s }, { u"finc_acc"_s, account } })))
                return false;
        }
        auto bn1 = bankops::bankLeg(db, comp, u"BN1"_s);
        auto bn2 = bankops::bankLeg(db, comp, u"BN2"_s);
        if (refused(u"banks"_s, bn1) || refused(u"banks"_s, bn2))
            return false;

        // Bank operations: a deposit, a withdrawal and a transfer in turn,
        // spread evenly over the days.
        BatchInsert movements(db, u"cash_op"_s, bankops::movementColumns());
        qint64 lastDay = -1;
        int sequence[3] = { 0, 0, 0 };
        for (qint64 n = 0; n < operations; ++n) {
            const qint64 day = n * days / std::max<qint64>(1, operations);
            if (day != lastDay) {
                lastDay = day;
                std::fill(std::begin(sequence), std::end(sequence), 0);
            }
            bankops::Operation op = bankops::newOperation(comp, u"admin"_s, dateText(first.addDays(day)));
            op.type = bankops::types().at(int(n % 3));
            op.number = numbered(bankops::letter(op.type), op.date, sequence[n % 3]++);
            op.out = n % 2 ? *bn1 : *bn2;
            op.out.amount = 100 + double(n % 9973);
            if (n % 3 == 2) {
                op.in = n % 2 ? *bn2 : *bn1;
                op.in.amount = op.out.amount;
            }
            auto r = bankops::rows(op);
            if (refused(u"bank operations"_s, r))
                return false;
            for (const QVariantList& row : std::as_const(r->movements)) {
                if (refused(u"bank operations"_s, movements.add(row)))
                    return false;
            }
        }
        // Note cashings: processings of ten notes, receivable and payable in
        // turn, with the bank movement each cashing writes.
        BatchInsert processings(db, u"che_dep"_s,
            { u"comp"_s, u"dep_no"_s, u"dep_dat"_s, u"dep_type"_s, u"dep_bank"_s, u"dep_cur"_s, u"dep_stat1"_s,
                u"dep_stat2"_s, u"dep_tol"_s });
        BatchInsert lines(db, u"che_det"_s,
            { u"comp"_s, u"det_chno"_s, u"det_depno"_s, u"det_chamou"_s, u"det_stat2"_s, u"det_type"_s, u"det_dat"_s,
                u"det_pro"_s, u"finc_no"_s });
        const qint64 processingCount = (cashings + kNotesPerProcessing - 1) / kNotesPerProcessing;
        lastDay = -1;
        int inDay = 0;
        for (qint64 p = 0; p < processingCount; ++p) {
            const qint64 day = p * days / std::max<qint64>(1, processingCount);
            if (day != lastDay) {
                lastDay = day;
                inDay = 0;
            }
            const QString date = dateText(first.addDays(day));
            const QString number = numbered(u"D"_s, date, inDay++);
            const bool receivable = p % 2 == 0;
            const QString kind = receivable ? u"應收票據"_s : u"應付票據"_s;
            const bankops::Leg& bank = p % 4 < 2 ? *bn1 : *bn2;
            const qint64 notes = std::min<qint64>(kNotesPerProcessing, cashings - p * kNotesPerProcessing);
            double total = 0;
            for (qint64 i = 0; i < notes; ++i) {
                const double amount = 1000 + double((p * kNotesPerProcessing + i) % 7919) + 0.5;
                total += amount;
                const QString note = u"BN%1"_s.arg(p * kNotesPerProcessing + i, 8, 10, QChar(u'0'));
                if (refused(u"note cashings"_s,
                        lines.add({ comp, note, number, amount, u"兌現"_s, kind, date, u"處理"_s, QString() })))
                    return false;
                if (refused(u"note cashings"_s,
                        movements.add({ comp, (receivable ? u"應收-兌現"_s : u"應付-兌現"_s), number, date,
                            u"admin"_s, date, bank.bank, bank.account, bank.name, bank.currency, bank.rate,
                            bank.pattern, amount, receivable ? amount : -amount, QString(u"票據處裡 票據號碼:"_s + note) })))
                    return false;
            }
            if (refused(u"note cashings"_s,
                    processings.add({ comp, number, date, kind, bank.bank, bank.currency,
                        receivable ? u"託收"_s : u"未處理"_s, u"兌現"_s, total })))
                return false;
        }
        if (refused(u"bank and notes"_s, movements.finish()) || refused(u"bank and notes"_s, processings.finish())
            || refused(u"bank and notes"_s, lines.finish()) || refused(u"bank and notes"_s, tx.commit()))
            return false;
    }
    figure(u"write bank and note documents"_s, clock.nsecsElapsed() / 1e9, operations + cashings);

    // Every page and kind, as the window would transfer them.
    const QString from = dateText(first);
    const QString to = dateText(QDate(year, 12, 31));
    const banknotes::Accounts accounts;
    auto check = [&](const QString& step, const Result<transfer::Summary>& summary) {
        if (refused(step, summary))
            return false;
        if (!summary->refused.isEmpty()) {
            QTextStream(stderr) << step << u": "_s << summary->text().left(500) << Qt::endl;
            return false;
        }
        return true;
    };
    clock.restart();
    qint64 made = 0;
    for (const QString& type : banknotes::bankTypes()) {
        auto rows = banknotes::bankRows(db, comp, type, from, to);
        if (refused(u"bank transfer"_s, rows))
            return false;
        auto summary = banknotes::transferBank(db, comp, u"admin"_s, *rows, accounts);
        if (!check(u"bank transfer"_s, summary))
            return false;
        made += summary->made;
    }
    qint64 notesMade = 0;
    for (const QString& choice : banknotes::noteChoices()) {
        auto rows = banknotes::noteRows(db, comp, choice, from, to);
        if (refused(u"note transfer"_s, rows))
            return false;
        auto summary = banknotes::transferNotes(db, comp, u"admin"_s, *rows, accounts);
        if (!check(u"note transfer"_s, summary))
            return false;
        notesMade += summary->made;
    }
    figure(u"bank and note transfer (%1 documents)"_s.arg(operations + cashings), clock.nsecsElapsed() / 1e9,
        made + notesMade);
    return true;
}

} // namespace korvessa::bench
