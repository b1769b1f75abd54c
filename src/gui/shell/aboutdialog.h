#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QLabel;

namespace korvessa {

// "&關於...": the program's name, version and build day, the books in use
// (their kind, and the file or the server), and the licences of what the
// program ships. "確定" closes it.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(const QSqlDatabase& books, QWidget* parent = nullptr);

    // "SQLite 桌上型資料庫：/path/basedb.db" or "PostgreSQL 伺服器：host:port，資料庫 books，使用者 u".
    static QString describeBooks(const QSqlDatabase& books);
};

} // namespace korvessa
