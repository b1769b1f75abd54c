/*
 * Seeds a company's notes receivable and times the reads and the save that the note windows
 * perform. Ten note banks, then each note with its registration detail row, are written in one
 * transaction through two batch inserts, and the write time is reported through figure. The
 * register list is then opened twice, for its first block and for a number search. After that, the
 * picker lists collected notes at the first bank, up to 1,000 of them are picked, and a cashing
 * processing is saved, each step timed. A refused step prints its reason to stderr and ends the
 * run with false.
 */
#include "notesbench.h"

#include "core/common/dates.h"
#include "core/common/managementnumbers.h"
#include "core/db/batchinsert.h"
#include "core/db/database.h"
#include "core/db/dataset.h"
#include "core/db/sql.h"
#include "core/notes/noteprocessing.h"
#include "core/notes/noteregister.h"
#include "core/notes/notestates.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

namespace korvessa::bench {

using namespace Qt::StringLiterals;

namespace {

// Returns false when the status passes; otherwise it writes "step: reason" to stderr and returns
// true, so each caller can write if (refused(...)) return false.
bool refused(const QString& step, const Status& status)
{
    if (status)
        return false;
    QTextStream(stderr) << step << u": "_s << status.refusal().text << Qt::endl;
    return true;
}

constexpr int kBanks = 10;

QString bankNo(int i)
{
    // Pads to two digits: bankNo(1) gives "N01" and bankNo(10) gives "N10".
    return u"N%1"_s.arg(i, 2, 10, QChar(u'0'));
}

} // namespace

bool runNotes(const QSqlDatabase& db, const QString& comp, qint64 count, int year, const Figure& figure)
{
    const QString kind = QString::fromUtf8(notes::kReceivable);
    QElapsedTimer clock;
    clock.start();
    constexpr int kPerDay = 99;
    const QDate first(year, 1, 1);
    // The fixed seed makes the amounts, states, banks and due dates come out the same on every
    // run, so timings compare like with like.
    QRandomGenerator random(20261213);
    {
        // The bank rows and both batch inserts share this transaction, which is committed only
        // after both batches finish.
        Transaction tx(db);
        for (int i = 1; i <= kBanks; ++i) {
            if (refused(u"note banks"_s,
                    sql::insert(db, u"bank"_s,
                        { { u"comp"_s, comp }, { u"bank_no"_s, bankNo(i) }, { u"bank_name"_s, u"票據銀行%1"_s.arg(i) },
                            { u"bank_acc"_s, u"N-%1"_s.arg(i) }, { u"bank_cur"_s, u"NT"_s } })))
                return false;
        }
        // Each row's chained text and real calls must follow this column order exactly: 21 values
        // per note.
        BatchInsert che(db, u"che"_s,
            { u"comp"_s, u"ch_type"_s, u"ch_no"_s, u"ch_no2"_s, u"ch_dat1"_s, u"ch_ip"_s, u"ch_att"_s, u"ch_cur"_s,
                u"ch_amou"_s, u"ch_qu"_s, u"ch_dat2"_s, u"ch_dat4"_s, u"ch_NBID"_s, u"ch_NBName"_s, u"ch_stat"_s,
                u"ch_dat3"_s, u"ch_CBID"_s, u"ch_CBName"_s, u"ch_CBAcc"_s, u"ch_CBDat"_s, u"ch_user"_s });
        BatchInsert det(db, u"che_det"_s,
            { u"comp"_s, u"det_chno"_s, u"det_depno"_s, u"det_chamou"_s, u"det_sn"_s, u"det_stat2"_s, u"det_type"_s,
                u"det_pro"_s, u"det_dat"_s });
        for (qint64 n = 0; n < count; ++n) {
            // At 99 notes a day, note n falls n/99 days after January 1: notes 0 to 98 fall on
            // January 1 and note 99 on January 2.
            const QDate day = first.addDays(n / kPerDay);
            const QString date = dateText(day);
            // The day's R-prefixed number plus a sequence from 01 to 99; note 100 gets sequence 02
            // on the second day.
            const QString no2 = numbers::prefix(u"R"_s, date) + QString::number(n % kPerDay + 1).rightJustified(2, u'0');
            const QString number = u"C%1"_s.arg(n, 8, 10, QChar(u'0'));
            // Amounts run from 1,000 to 500,999.
            const double amount = 1000 + random.bounded(500000);
            const int roll = random.bounded(10);
            // Rolls 0 to 2 give the first state and roll 3 the second; both count as collected and
            // get a bank, the bank name, account prefix and bank date. Rolls 4 to 9 stay in the
            // third state with those fields empty.
            const bool collected = roll < 4;
            const QString state = roll < 3 ? u"託收"_s : roll < 4 ? u"兌現"_s : u"未處理"_s;
            const QString bank = collected ? bankNo(1 + random.bounded(kBanks)) : QString();
            // The due date falls 30 to 119 days after the note's day.
            const QString due = dateText(day.addDays(30 + random.bounded(90)));
            che.text(comp).text(kind).text(number).text(no2).text(date).text(u"C1"_s).text(u"客戶"_s).text(u"NT"_s);
            che.real(amount).text(u"客支票"_s).text(due).text(notes::expectedPostingDate(due)).text(u"004"_s);
            che.text(u"臺灣銀行"_s).text(state).text(date).text(bank).text(collected ? u"票據銀行"_s : QString());
            che.text(collected ? u"N-"_s : QString()).text(collected ? date : QString()).text(u"admin"_s);
            if (refused(u"notes"_s, che.endRow()))
                return false;
            // Each detail row repeats the note's number, second number and amount, with sequence
            // 1.
            det.text(comp).text(number).text(no2).real(amount).integer(1).text(u"未處理"_s).text(kind);
            det.text(QString::fromUtf8(notes::kRegistration)).text(date);
            if (refused(u"notes"_s, det.endRow()))
                return false;
        }
        // Both batches finish before the commit, so their last rows fall inside the transaction.
        if (refused(u"notes"_s, che.finish()) || refused(u"notes"_s, det.finish()) || refused(u"notes"_s, tx.commit()))
            return false;
    }
    figure(u"write notes"_s, clock.nsecsElapsed() / 1e9, count);

    clock.restart();
    DataSet list;
    // A fetch size of 200 makes the timed open measure the register's first block rather than
    // every note.
    list.setFetchSize(200);
    {
        const auto [select, params] = notes::listSelect(comp, kind);
        if (refused(u"notes register"_s, list.open(db, u"che"_s, select, params)))
            return false;
    }
    figure(u"notes register first block"_s, clock.nsecsElapsed() / 1e9, list.count());
    clock.restart();
    {
        const auto [select, params] = notes::listSelect(comp, kind, u"C0000012"_s);
        if (refused(u"notes register search"_s, list.open(db, u"che"_s, select, params)))
            return false;
    }
    figure(u"notes register search"_s, clock.nsecsElapsed() / 1e9, list.count());

    // The picker reads every note it offers: the collected notes of one bank.
    const QString processingDate = dateText(first.addDays(count / kPerDay + 1));
    // The processing moves notes from the collection state to cashed, at bank N01. It is dated one
    // day after the last note day, so with 990 notes it falls 11 days after January 1.
    notes::Processing p = notes::newProcessing(comp, u"admin"_s, processingDate);
    p.operation = QString::fromUtf8(notes::kCashed);
    p.from = QString::fromUtf8(notes::kCollection);
    p.bank = bankNo(1);
    clock.restart();
    DataSet picker;
    {
        const auto [select, params] = notes::pickerSelect(p, u"NT"_s);
        if (refused(u"note picker"_s, picker.open(db, {}, select, params)))
            return false;
    }
    figure(u"note picker (a state at a bank)"_s, clock.nsecsElapsed() / 1e9, picker.count());

    QStringList numbers;
    // At most 1,000 numbers are taken, in the picker's row order.
    for (int row = 0; row < picker.count() && numbers.size() < 1000; ++row)
        numbers.append(picker.value(row, u"ch_no"_s).toString());
    clock.restart();
    auto picked = notes::pick(db, p, numbers);
    if (refused(u"pick notes"_s, picked))
        return false;
    // The picked notes replace the processing's list before the save, so the save's figure counts
    // what pick returned.
    p.notes = *picked;
    figure(u"pick notes for a processing"_s, clock.nsecsElapsed() / 1e9, p.notes.size());
    clock.restart();
    if (refused(u"save a processing"_s, notes::save(db, p)))
        return false;
    figure(u"save a processing (cashing)"_s, clock.nsecsElapsed() / 1e9, p.notes.size());
    return true;
}

} // namespace korvessa::bench
