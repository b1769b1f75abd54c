#pragma once

#include "core/common/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <memory>
#include <optional>

namespace korvessa {

// Writes many rows of one table at the speed of the database: every writer
// of many rows (imports, generated vouchers, report work rows) goes
// through it.
//
// On SQLite one insert is prepared on the driver's own sqlite3 handle and
// run once a row with its values bound by position; on PostgreSQL the rows
// are sent with COPY … FROM STDIN on the driver's own connection, a few
// megabytes at a time, so that other statements can run between two
// batches. Both write inside the caller's transaction (begin one with
// Transaction first): nothing stays when it is rolled back. Memory stays
// the same whatever the number of rows.
//
// A row is given either as a list of values, or value by value in the
// order of the columns and ended with endRow(), which builds no QVariant:
//
//     BatchInsert lines(db, u"fincd"_s, { u"comp"_s, u"find_no"_s, u"find_dec"_s });
//     lines.text(comp).text(number).real(amount);
//     if (Status s = lines.endRow(); !s) …
//     …
//     if (Status s = lines.finish(); !s) …
//
// Texts are stored as given (an empty text is empty, not null).
class BatchInsert {
public:
    // `rowsPerStatement` is no longer used; it stays for the callers that
    // give it.
    BatchInsert(QSqlDatabase db, QString table, QStringList columns, int rowsPerStatement = 0);
    ~BatchInsert();
    BatchInsert(const BatchInsert&) = delete;
    BatchInsert& operator=(const BatchInsert&) = delete;

    // One row, its values in the order of the columns.
    Status add(const QVariantList& values);

    // One value of the row being built.
    BatchInsert& text(QStringView value);
    BatchInsert& utf8(QByteArrayView value);
    BatchInsert& integer(qint64 value);
    BatchInsert& real(double value);
    BatchInsert& null();
    BatchInsert& value(const QVariant& value);
    // Writes the row built (or sends it with the next batch).
    Status endRow();

    // Writes what is still held; call it before committing.
    Status finish();
    // Rows handed over so far.
    qint64 written() const { return m_written; }

    class Backend;

private:
    QString m_table;
    QStringList m_columns;
    std::unique_ptr<Backend> m_backend;
    int m_given = 0; // values of the row being built
    qint64 m_written = 0;
    std::optional<Refusal> m_failure;
};

// While it lives, the rows of every BatchInsert made on its connection are
// stored by a second thread: the caller goes on reading and checking the
// next rows while the last batch is written. For a load that is all
// writing (an import's second pass), so that both cores work.
//
// The caller runs no other statement on the connection while it lives,
// except after wait(), which returns once everything handed over is
// stored. A failure is given back by the next endRow(), finish() or
// wait(); the batches handed over after it are dropped. Made after the
// unit's Transaction, so that it ends first; ending, it drops what is
// still waiting (a unit that returns early rolls it back anyway) and
// waits for the batch being written.
//
//     Transaction tx(db);
//     BackgroundWrites background(db);
//     BatchInsert lines(db, …);
//     … lines.endRow() …
//     if (Status s = lines.finish(); !s) … // waits for every batch
//     … other statements …
class BackgroundWrites {
public:
    explicit BackgroundWrites(const QSqlDatabase& db);
    ~BackgroundWrites();
    BackgroundWrites(const BackgroundWrites&) = delete;
    BackgroundWrites& operator=(const BackgroundWrites&) = delete;

    // Every batch handed over so far stored; the first failure.
    Status wait();

    class Worker;

private:
    QString m_connection;
    std::shared_ptr<Worker> m_worker;
};

} // namespace korvessa
