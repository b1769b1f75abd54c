#pragma once

#include "core/app/linkfile.h"
#include "core/common/result.h"

#include <QDateTime>
#include <QString>

namespace korvessa::backup {

// Backups of the books and their restore, shared by korvessa-backup and
// korvessa-cli.
//
// The desktop kind copies the SQLite file page by page through SQLite's
// online backup, in one read transaction: other programs may keep the books
// open and go on writing (the write-ahead journal lets them), and the copy is
// the books as they stood at one moment. The copy is checked with
// `quick_check` before it gets its name, so a file of that name is always a
// whole, sound backup; it is a single file (no journal beside it).
//
// The server kind runs `pg_dump -Fc` with the connection of link.txt (the
// password handed over in the environment, never on the command line) and
// checks the archive with `pg_restore --list`.
//
// A restore checks the chosen file first, then keeps the books it replaces
// as a backup of their own ("…-replaced-<date>-<time>"), then writes the
// backup over the books in one unit. On the desktop kind the backup is
// copied beside the books and checked there; when no other program has the
// books open, the replaced file itself is linked under the kept name and the
// checked copy renamed over it (nothing is written twice); otherwise the
// books are copied to the kept name and the backup written into them in one
// transaction, so an open program goes on with the restored books. The
// server kind runs `pg_restore --clean --single-transaction` after a
// `pg_dump` of the replaced books. A failure leaves the books as they were.

// Where backups go when no file is named: the folder "backup" beside the books.
QString defaultFolder(const QString& workDir);

// The name of a backup made at `when`: the books' name and the date and
// time, e.g. "basedb-20261212-163005.db" or "books-20261212-163005.dump".
QString fileName(const ConnectionParams& params, const QDateTime& when);

struct Made {
    QString file;
    qint64 bytes = 0;
};

// Backs up the books `params` name (a relative desktop path is taken from
// `workDir`) into `target`, or, when it is empty, into a new dated file of
// defaultFolder(). An existing `target` is refused, never overwritten.
Result<Made> makeBackup(const ConnectionParams& params, const QString& workDir, const QString& target = {},
    const QDateTime& when = QDateTime::currentDateTime());

// Whether `file` is a sound backup of this kind of books: a SQLite file that
// passes quick_check and holds the voucher tables, or an archive pg_restore reads.
Status checkBackup(const ConnectionParams& params, const QString& file);

struct Restored {
    QString keptFile; // the books that were replaced, empty when there were none
};

// Puts the books back as `file` holds them, after keeping the current books
// in defaultFolder().
Result<Restored> restoreBackup(const ConnectionParams& params, const QString& workDir, const QString& file,
    const QDateTime& when = QDateTime::currentDateTime());

// The programs the server kind needs; empty when found, else the message.
QString missingServerTools();

} // namespace korvessa::backup
