#pragma once

#include "core/common/result.h"
#include "core/db/dataset.h"
#include "core/db/sql.h"
#include "core/reports/reportdata.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace korvessa::reports {

// The note lists of che: the note detail list ("票據資料明細表", B501), the
// notes not yet cashed ("未兌現明細表", B502) and the receipt form for
// payables collected by their payees ("應付票據簽收聯", B505). They write
// nothing; every typed filter is a bound value and a blank bound is open.
namespace notelists {

    // "應收票據" or "應付票據".
    QStringList kinds();
    bool isReceivable(const QString& kind);
    // The states the detail list offers for a kind.
    QStringList states(const QString& kind);

    // "請選擇票據類別！" when `kind` is not one of kinds().
    Status checkKind(const QString& kind);

    struct DetailFilter {
        QString kind;
        QString dueFrom; // ch_dat2
        QString dueTo;
        QString state; // empty: any
        QString bankFrom; // ch_CBID of receivables, ch_NBID of payables
        QString bankTo;
    };
    std::pair<QString, SqlParams> detailSelect(const QString& comp, const DetailFilter& filter);

    // Not yet cashed: a receivable deposited for collection ("託收") or a
    // payable collected by its payee ("票被領取").
    struct UnpaidFilter {
        QString kind;
        QString receivedFrom; // ch_dat1
        QString receivedTo;
        QString dueFrom; // ch_dat2
        QString dueTo;
        QString bankFrom;
        QString bankTo;
    };
    std::pair<QString, SqlParams> unpaidSelect(const QString& comp, const UnpaidFilter& filter);

    // Payables collected by their payees ("票被領取"), by payee.
    struct ReceiptFilter {
        QString dueFrom;
        QString dueTo;
        QString partyFrom; // ch_ip, the payee's cus_no
        QString partyTo;
    };
    std::pair<QString, SqlParams> receiptSelect(const QString& comp, const ReceiptFilter& filter);

    // The notes of a select with their currency's pattern (cuery_for) and
    // decimals, and the totals per currency ("currency", "amount", "count";
    // none when there are no notes).
    struct Notes {
        QList<QVariantMap> rows;
        QList<QVariantMap> totals;
    };
    Result<Notes> read(const QSqlDatabase& db, const QString& comp, const std::pair<QString, SqlParams>& select);
    // The same of a data set opened on one of the selects above (a list
    // window's grid), which is read to its end: the grid and the print share
    // one read of the notes.
    Result<Notes> collect(DataSet& rows);

    // Templates "elist1", "elist2-1" / "elist2-2" and "elist5":
    // "frxDBDataset1" the notes, "frxDBDataset2" their currencies' rows,
    // "totals" per currency, "frxDBDataset3" the company, and the variables
    // of each list ("T1", "cda" …; the receipt form also "cb_meno").
    Result<ReportData> detailPrintData(const QSqlDatabase& db, const QString& comp, const Notes& notes,
        const DetailFilter& shown);
    Result<ReportData> unpaidPrintData(const QSqlDatabase& db, const QString& comp, const Notes& notes,
        const UnpaidFilter& shown);
    Result<ReportData> receiptPrintData(const QSqlDatabase& db, const QString& comp, const Notes& notes,
        const ReceiptFilter& shown, const QString& memo);

    // The company's note to payees (check_meno), and writing it back.
    Result<QString> receiptMemo(const QSqlDatabase& db, const QString& comp);
    Status saveReceiptMemo(const QSqlDatabase& db, const QString& comp, const QString& memo);

} // namespace notelists
} // namespace korvessa::reports
