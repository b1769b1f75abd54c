#include "gui/shell/backupwindow.h"

#include "core/app/backup.h"
#include "gui/shell/messages.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

QString describe(const LinkSettings& link, const QString& workDir)
{
    const ConnectionParams& p = link.params;
    if (p.kind == ConnectionParams::Kind::Server) {
        QString server = p.host;
        if (p.port > 0)
            server += u':' + QString::number(p.port);
        return u"PostgreSQL 伺服器 %1，資料庫 %2"_s.arg(server, p.database);
    }
    return u"SQLite 桌上型資料庫 %1"_s.arg(QDir::toNativeSeparators(QDir(workDir).filePath(p.database)));
}

} // namespace

BackupWindow::BackupWindow(const QString& workDir, QWidget* parent)
    : QDialog(parent)
    , m_workDir(workDir)
{
    setObjectName(u"backupF"_s);
    setWindowTitle(u"資料備份"_s);
    resize(560, 320);
    m_link = readLinkFile(QDir(workDir).filePath(u"link.txt"_s));

    auto* layout = new QVBoxLayout(this);
    const QString problem = linkProblem(m_link);
    auto* books = new QLabel(problem.isEmpty() ? u"帳冊：%1"_s.arg(describe(m_link, workDir)) : problem, this);
    books->setObjectName(u"booksLabel"_s);
    books->setWordWrap(true);
    layout->addWidget(books);
    auto* folder = new QLabel(
        u"備份檔存放在 %1"_s.arg(QDir::toNativeSeparators(backup::defaultFolder(workDir))), this);
    layout->addWidget(folder);

    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(u"logMemo"_s);
    m_log->setReadOnly(true);
    layout->addWidget(m_log, 1);

    auto* buttons = new QHBoxLayout;
    m_backup = new QPushButton(u"備份(&B)"_s, this);
    m_backup->setObjectName(u"backupButton"_s);
    m_restore = new QPushButton(u"還原(&R)..."_s, this);
    m_restore->setObjectName(u"restoreButton"_s);
    auto* close = new QPushButton(u"離開(&X)"_s, this);
    close->setObjectName(u"closeButton"_s);
    buttons->addWidget(m_backup);
    buttons->addWidget(m_restore);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    m_backup->setEnabled(problem.isEmpty());
    m_restore->setEnabled(problem.isEmpty());
    m_backup->setDefault(true);
    m_log->setFocusPolicy(Qt::ClickFocus);
    m_backup->setFocus();

    connect(m_backup, &QPushButton::clicked, this, &BackupWindow::backUp);
    connect(m_restore, &QPushButton::clicked, this, &BackupWindow::chooseAndRestore);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    if (m_link.params.kind == ConnectionParams::Kind::Server) {
        if (const QString missing = backup::missingServerTools(); !missing.isEmpty())
            note(missing);
    }
}

void BackupWindow::note(const QString& line)
{
    m_log->appendPlainText(QTime::currentTime().toString(u"HH:mm:ss "_s) + line);
}

void BackupWindow::backUp()
{
    note(u"備份中…"_s);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto made = backup::makeBackup(m_link.params, m_workDir);
    QApplication::restoreOverrideCursor();
    if (!made) {
        note(u"備份失敗：%1"_s.arg(made.refusal().text));
        Messages::instance().refuse(this, made.refusal());
        return;
    }
    note(u"已備份到 %1（%2）"_s.arg(QDir::toNativeSeparators(made->file), QLocale().formattedDataSize(made->bytes)));
}

void BackupWindow::chooseAndRestore()
{
    const QString filter = m_link.params.kind == ConnectionParams::Kind::Server ? u"備份檔 (*.dump)"_s
                                                                                : u"備份檔 (*.db)"_s;
    const QString file
        = QFileDialog::getOpenFileName(this, u"選擇要還原的備份檔"_s, backup::defaultFolder(m_workDir), filter);
    if (!file.isEmpty())
        restoreFrom(file);
}

void BackupWindow::restoreFrom(const QString& file)
{
    if (Status s = backup::checkBackup(m_link.params, file); !s) {
        note(s.refusal().text);
        Messages::instance().refuse(this, s.refusal());
        return;
    }
    if (!Messages::instance().ask(this, u"還原確認"_s,
            u"確定要以 %1 還原帳冊嗎?\n目前的帳冊會先另存一份備份。"_s.arg(QDir::toNativeSeparators(file)),
            Messages::Icon::Question))
        return;
    note(u"還原中…"_s);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restored = backup::restoreBackup(m_link.params, m_workDir, file);
    QApplication::restoreOverrideCursor();
    if (!restored) {
        note(u"還原失敗：%1"_s.arg(restored.refusal().text));
        Messages::instance().refuse(this, restored.refusal());
        return;
    }
    if (!restored->keptFile.isEmpty())
        note(u"原來的帳冊已另存為 %1"_s.arg(QDir::toNativeSeparators(restored->keptFile)));
    note(u"已由 %1 還原帳冊"_s.arg(QDir::toNativeSeparators(file)));
}

} // namespace korvessa
