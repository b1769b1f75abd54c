#pragma once

#include "core/common/result.h"
#include "core/db/sql.h"
#include "core/ledger/vouchers.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace korvessa::transfer {

// The one way documents of other modules become vouchers (bank movements,
// note processings, adjusting instalments, other systems' documents).
//
// A module builds one unnumbered voucher per document and names the row that
// remembers it (its `finc_no`). The generator then, for every document:
// - checks the voucher by the rules of voucher entry (vouchers::prepare),
//   that every account is a detail account of the chart, and that the
//   voucher balances in local currency as well; a document that fails is
//   not written and is listed with its reason;
// - numbers it "F" + yyMMdd + sequence in memory, reading each date's
//   highest number once per batch under the numbering lock of that date;
// - marks the source with a compare-and-set, "… where <key> and
//   coalesce(finc_no, '') = ''", which must change exactly one row:
//   otherwise another user has taken the document and it is skipped;
// - writes the voucher's lines and header together with the mark, in one
//   transaction per batch of documents.
// A failure of the database inside a batch undoes the batch, which is then
// written again one document per transaction, so that the document at fault
// is listed and the others are made. No document ever gets two vouchers, and
// no voucher stays without its mark.
//
// A document in another database (another system's, Options::source) cannot
// be marked in the voucher's transaction. Its `link` is recorded instead: a
// row of ours in finc_link (company, system, source table, source key,
// voucher number), unique per document, written with the voucher. The
// source row is marked after the commit. A run that stopped between the two
// commits is mended by the next one: a document whose link exists gets the
// linked number again instead of a second voucher.
struct Link {
    QString system; // the source system's folder name
    QString table; // the source table
    QString key; // identifies the one source row
};

struct Document {
    // How the summary names the document ("2024/01/15 ADJ-01").
    QString label;
    // comp, date, type, currency (rate and pattern), summary, user and the
    // lines; the number is given by the generator.
    vouchers::Voucher voucher;
    // The source row: `table` has a finc_no column, `condition` finds the
    // one row of the document with the values of `params`
    // ("comp = :comp and sam_no = :sam_no and …").
    QString table;
    QString condition;
    SqlParams params;
    // Set for a document of Options::source: the mark is then made there,
    // after the voucher and this link are committed.
    std::optional<Link> link;
    // Set by the module when the voucher could not be built (a currency
    // missing from the currency table …); the document is refused with it.
    std::optional<QString> refusal;
};

struct RefusedDocument {
    QString label;
    QString reason;
};

struct Summary {
    int made = 0; // vouchers written
    int skipped = 0; // documents that had a voucher already
    // Documents of another database whose voucher an earlier run made but
    // could not mark in their source: marked now, with that voucher.
    int remarked = 0;
    QList<RefusedDocument> refused;
    QStringList numbers; // the vouchers written, in document order
    bool cancelled = false;
    int notReached = 0; // documents left when the run was cancelled

    bool complete() const { return refused.isEmpty() && !cancelled; }
    // "拋轉完畢!" with the counts when everything went through; otherwise
    // the counts and one line per refused document.
    QString text() const;
};

struct Options {
    // Documents written per transaction.
    int batchSize = 500;
    // Called between documents with the number handled so far; returning
    // false cancels the run there (what was made stays, whole documents).
    std::function<bool(int done, int total)> progress;
    // Runs inside each transaction after its vouchers and marks are
    // written, before the commit, with the labels of those documents; a
    // refusal undoes the transaction as a failure of the database would.
    // For tests of that failure.
    std::function<Status(const QStringList& labels)> beforeCommit;
    // The database of the documents that carry a link.
    QSqlDatabase source;
    // Runs after a transaction's commit, before its linked documents are
    // marked in `source`; a refusal ends the run there with that refusal,
    // leaving them unmarked, as a crash between the two commits would. For
    // tests of that crash.
    std::function<Status()> beforeSourceMarks;
};

// Turns the documents into vouchers as described above, in the order
// given. A refusal only when the database could not be used at all.
Result<Summary> generate(const QSqlDatabase& db, const QList<Document>& documents, const Options& options = {});

// Undoes a document's transfer: clears its finc_no (`condition` and `params`
// as for Document, the number it holds bound as :finc_no_was). While the
// voucher `number` exists it is deleted with it in one transaction when
// `deleteVoucher` is set, and the clearing is refused otherwise, so that no
// voucher is left without its document, which the next run would make
// again. Refused as well when the document no longer holds `number`.
Status clearMark(const QSqlDatabase& db, const QString& comp, const QString& number, const QString& table,
    const QString& condition, const SqlParams& params, bool deleteVoucher);

// The voucher-numbering lock of a company's date, held until the
// transaction ends: two writers numbering the same date wait for each other.
Status lockNumbering(const QSqlDatabase& db, const QString& comp, const QString& date);

// The voucher number a linked document was given, if any.
Result<std::optional<QString>> linkedVoucher(const QSqlDatabase& db, const QString& comp, const Link& link);

// Forgets a linked document's voucher (finc_link), in the caller's unit of work.
Status removeLink(const QSqlDatabase& db, const QString& comp, const Link& link);

} // namespace korvessa::transfer
