#pragma once

#include "core/app/linkfile.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace korvessa {

// The window of korvessa-backup: backs up the books link.txt names into a
// dated file, or restores a chosen backup after a confirmation, keeping
// the books it replaces (core/app/backup). What it did is listed in the
// window.
class BackupWindow : public QDialog {
    Q_OBJECT

public:
    // `workDir` holds link.txt and the books' folder.
    explicit BackupWindow(const QString& workDir, QWidget* parent = nullptr);

    void backUp();
    // Asks for a backup file, then restores it.
    void chooseAndRestore();
    // Restores `file` after the confirmation.
    void restoreFrom(const QString& file);

    QPlainTextEdit* log() const { return m_log; }

private:
    void note(const QString& line);

    QString m_workDir;
    LinkSettings m_link;
    QPlainTextEdit* m_log;
    QPushButton* m_backup;
    QPushButton* m_restore;
};

} // namespace korvessa
