#include "GridActions.h"

#include "DBGrid.h"
#include "Dialogs.h"
#include "FindBar.h"
#include "Guard.h"
#include "Style.h"
#include "TableSearch.h"
#include "export/CellText.h"
#include "export/ExportError.h"
#include "export/PendingFile.h"
#include "export/PrintDocument.h"
#include "export/TableExport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSettings>
#include <QStandardPaths>

namespace toolkit {

namespace {

class SystemFileChooser : public FileChooser {
public:
    QString saveFileName(QWidget *parent, const QString &caption, const QString &suggestedPath,
                         const QString &filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filter);
    }
};

FileChooser *g_chooser = nullptr;

FileChooser &fileChooser()
{
    static SystemFileChooser system;
    return g_chooser ? *g_chooser : system;
}

// Where the program keeps what it remembers between runs (not the settings
// file the user edits).
QSettings state()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("qkvtbom"), QStringLiteral("state"));
}

const QString FolderKey = QStringLiteral("Export/Folder");

// Pages of a printout the preview still renders at a bearable pace.
constexpr int ManyPages = 300;

QFont printFont()
{
    return windowFont(QStringLiteral("細明體"), -12);
}

// A grid wider than a portrait page's worth of screen prints across the page.
QPageLayout::Orientation orientationFor(const exporting::Table &table)
{
    int width = 0;
    for (const exporting::Column &c : table.columns)
        width += c.width;
    return width > 720 ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// The modal progress dialog of an export of many rows; its 取消 stops the
// export. It counts steps: rows, or the pages of a printout.
class ExportProgress {
public:
    ExportProgress(QWidget *parent, int rows, const QString &what, int steps = -1)
    {
        if (rows <= GridActions::ProgressRows)
            return;
        m_dialog = std::make_unique<QProgressDialog>(QStringLiteral("正在匯出 %1 筆資料到 %2…").arg(rows).arg(what),
                                                     QStringLiteral("取消"), 0, steps < 0 ? rows : steps, parent);
        m_dialog->setObjectName(QStringLiteral("ExportProgress"));
        m_dialog->setWindowTitle(ApplicationTitle);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->show();
    }

    // False once the user has cancelled.
    bool operator()(qint64 done, qint64)
    {
        if (!m_dialog)
            return true;
        m_dialog->setValue(int(done)); // modal: lets the dialog take the click
        return !m_dialog->wasCanceled();
    }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};

// Whether the result an export reads is still the one it started on. The
// progress dialog's events run during the export; should anything close,
// reopen or reorder the result then, the export stops at its next step
// rather than read freed or moved rows.
class ResultWatch {
public:
    explicit ResultWatch(DBGrid *grid)
    {
        DataSource *source = grid->dataSource();
        data::Query *query = source ? source->dataSet() : nullptr;
        if (!query)
            return;
        auto changed = [this] { m_changed = true; };
        m_links << QObject::connect(query, &data::Query::closed, changed)
                << QObject::connect(query, &data::Query::opened, changed)
                << QObject::connect(query, &data::Query::rowsChanged, changed)
                << QObject::connect(query, &QObject::destroyed, changed);
    }
    ~ResultWatch()
    {
        for (const QMetaObject::Connection &link : std::as_const(m_links))
            QObject::disconnect(link);
    }
    ResultWatch(const ResultWatch &) = delete;
    ResultWatch &operator=(const ResultWatch &) = delete;

    bool unchanged() const { return !m_changed; }

private:
    QList<QMetaObject::Connection> m_links;
    bool m_changed = false;
};

} // namespace

void setFileChooser(FileChooser *chooser)
{
    g_chooser = chooser;
}

void copyCellsToClipboard(const exporting::Table &table, const std::vector<exporting::CellRange> &ranges)
{
    const exporting::CopiedCells copied = exporting::copyCells(table, ranges);
    if (copied.text.isEmpty())
        return;
    auto *mime = new QMimeData;
    mime->setText(copied.text);
    mime->setHtml(copied.html);
    QApplication::clipboard()->setMimeData(mime);
}

GridActions::GridActions(DBGrid *grid) : QObject(grid), m_grid(grid)
{
    auto action = [&](const QString &text, const QKeySequence &key, auto slot) {
        auto *a = new QAction(text, grid);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            grid->addAction(a);
        }
        connect(a, &QAction::triggered, this, [slot] { runGuarded(slot); });
        return a;
    };
    m_copy = action(QStringLiteral("複製"), QKeySequence::Copy, [this] { copy(); });
    m_selectAll = action(QStringLiteral("全選"), QKeySequence::SelectAll, [this] { m_grid->selectAll(); });
    m_sortUp = action(QStringLiteral("遞增排序"), {}, [this] { sort(m_menuColumn, data::SortOrder::Ascending); });
    m_sortDown = action(QStringLiteral("遞減排序"), {}, [this] { sort(m_menuColumn, data::SortOrder::Descending); });
    m_find = action(QStringLiteral("尋找…"), QKeySequence::Find, [this] { openFind(); });
    m_findNext = action(QStringLiteral("找下一個"), QKeySequence(Qt::Key_F3), [this] { find(true, false); });
    m_findPrevious = action(QStringLiteral("找上一個"), QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { find(false, false); });
    m_exportXlsx = action(QStringLiteral("匯出 Excel…"), {}, [this] { exportFile(true); });
    m_exportCsv = action(QStringLiteral("匯出 CSV…"), {}, [this] { exportFile(false); });
    m_print = action(QStringLiteral("列印…"), {}, [this] { print(); });
    m_pdf = action(QStringLiteral("匯出 PDF…"), {}, [this] { exportPdf(); });
}

GridActions::~GridActions()
{
    delete m_findBar; // the grid's sibling: it goes with the grid
}

FindBar *GridActions::findBar() const
{
    return m_findBar;
}

QList<QAction *> GridActions::documentActions() const
{
    return {m_exportXlsx, m_exportCsv, m_print, m_pdf};
}

std::unique_ptr<QMenu> GridActions::menu(int column)
{
    m_menuColumn = column;
    const exporting::Table table = m_grid->table();
    const bool sortable = column >= 0 && column < int(table.columns.size())
                          && table.columns[std::size_t(column)].field >= 0 && table.rowCount() > 1;
    m_sortUp->setEnabled(sortable);
    m_sortDown->setEnabled(sortable);
    auto menu = std::make_unique<QMenu>(m_grid);
    menu->setObjectName(QStringLiteral("GridMenu"));
    menu->addActions({m_copy, m_selectAll});
    menu->addSeparator();
    menu->addActions({m_sortUp, m_sortDown});
    menu->addSeparator();
    menu->addActions({m_find, m_findNext, m_findPrevious});
    menu->addSeparator();
    menu->addActions({m_exportXlsx, m_exportCsv});
    menu->addSeparator();
    menu->addActions({m_print, m_pdf});
    if (!m_windowActions.isEmpty()) {
        menu->addSeparator();
        menu->addActions(m_windowActions);
    }
    return menu;
}

void GridActions::showMenu(const QPoint &globalPos, int column)
{
    const std::unique_ptr<QMenu> shown = menu(column);
    shown->exec(globalPos);
}

void GridActions::copy()
{
    copyCellsToClipboard(m_grid->table(), m_grid->selectedRanges());
}

void GridActions::sort(int column, data::SortOrder order)
{
    m_grid->sortByColumn(column, order);
}

void GridActions::openFind()
{
    if (!m_findBar) {
        m_findBar = new FindBar(m_grid);
        connect(m_findBar, &FindBar::textEdited, this, [this] { runGuarded([this] { find(true, true); }); });
        connect(m_findBar, &FindBar::findNext, this, [this] { runGuarded([this] { find(true, false); }); });
        connect(m_findBar, &FindBar::findPrevious, this, [this] { runGuarded([this] { find(false, false); }); });
        connect(m_findBar, &FindBar::closed, m_grid, [this] { m_grid->setFocus(Qt::OtherFocusReason); });
    }
    m_findBar->open();
}

bool GridActions::find(bool forward, bool includeCurrent)
{
    if (!m_findBar || m_findBar->text().isEmpty()) {
        if (!includeCurrent)
            openFind();
        return false;
    }
    const exporting::Table table = m_grid->table();
    const QModelIndex current = m_grid->currentIndex();
    const CellPosition from{current.isValid() ? current.row() : 0, current.isValid() ? current.column() : 0};
    const std::optional<CellPosition> found = findInTable(table, m_findBar->text(), from, forward, includeCurrent);
    m_findBar->setFound(found.has_value());
    if (found)
        m_grid->goToCell(found->row, found->column);
    return found.has_value();
}

QString GridActions::suggestedPath(const QString &extension) const
{
    const exporting::Heading heading = m_grid->table().heading;
    QString name = heading.title;
    if (!heading.fields.empty() && !heading.fields.front().value.trimmed().isEmpty())
        name += u' ' + heading.fields.front().value.trimmed();
    for (QChar bad : QStringLiteral("\\/:*?\"<>|\t\r\n"))
        name.replace(bad, u'_');
    if (name.trimmed().isEmpty())
        name = QStringLiteral("匯出");
    QString folder = state().value(FolderKey).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(name.trimmed() + extension);
}

void GridActions::rememberFolder(const QString &path)
{
    QSettings settings = state();
    settings.setValue(FolderKey, QFileInfo(path).absolutePath());
}

QString GridActions::chooseFile(const QString &caption, const QString &extension, const QString &filter)
{
    QString path = fileChooser().saveFileName(m_grid->window(), caption, suggestedPath(extension), filter);
    if (path.isEmpty())
        return path;
    if (QFileInfo(path).suffix().isEmpty())
        path += extension;
    rememberFolder(path);
    return path;
}

void GridActions::exportFile(bool xlsx)
{
    const QString path = xlsx ? chooseFile(QStringLiteral("匯出 Excel"), QStringLiteral(".xlsx"),
                                           QStringLiteral("Excel 活頁簿 (*.xlsx)"))
                              : chooseFile(QStringLiteral("匯出 CSV"), QStringLiteral(".csv"),
                                           QStringLiteral("CSV 逗號分隔 (*.csv)"));
    if (path.isEmpty())
        return;
    const exporting::Table table = m_grid->table();
    const ResultWatch watch(m_grid);
    ExportProgress progress(m_grid->window(), table.rowCount(), QFileInfo(path).fileName());
    try {
        exporting::exportTable(table, path, xlsx ? exporting::Format::Xlsx : exporting::Format::Csv,
                               [&](qint64 done, qint64 total) { return progress(done, total) && watch.unchanged(); });
    } catch (const exporting::ExportError &e) {
        ShowErrorReport(e.message());
    }
}

bool GridActions::confirmPages(int pages)
{
    return pages <= ManyPages
           || messagePresenter().confirm(QStringLiteral("共 %1 頁，確定要繼續嗎？").arg(pages));
}

std::unique_ptr<QPrintPreviewDialog> GridActions::previewDialog(QPrinter &printer)
{
    auto dialog = std::make_unique<QPrintPreviewDialog>(&printer, m_grid->window());
    dialog->setObjectName(QStringLiteral("PrintPreview"));
    dialog->setWindowTitle(QStringLiteral("預覽列印"));
    connect(dialog.get(), &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *target) {
        runGuarded([&] {
            const exporting::Table table = m_grid->table();
            const exporting::PrintDocument document(table, printFont());
            const bool range = target->printRange() == QPrinter::PageRange;
            document.print(*target, range ? target->fromPage() : 1, range ? target->toPage() : 0);
        });
    });
    return dialog;
}

void GridActions::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const exporting::Table table = m_grid->table();
    printer.setPageOrientation(orientationFor(table));
    printer.setDocName(table.heading.title.isEmpty() ? ApplicationTitle : table.heading.title);
    const exporting::PrintDocument document(table, printFont());
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    if (!confirmPages(document.pageCount(page.size(), printer.resolution())))
        return;
    std::unique_ptr<QPrintPreviewDialog> dialog = previewDialog(printer);
    dialog->exec();
}

void GridActions::exportPdf()
{
    const QString path = chooseFile(QStringLiteral("匯出 PDF"), QStringLiteral(".pdf"), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    const exporting::Table table = m_grid->table();
    const exporting::PrintDocument document(table, printFont());
    try {
        exporting::PendingFile file(path);
        {
            QPdfWriter pdf(file.path());
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageOrientation(orientationFor(table));
            pdf.setResolution(300);
            pdf.setTitle(table.heading.title);
            pdf.setCreator(ApplicationTitle);
            const int pages = document.pageCount(QSizeF(pdf.width(), pdf.height()), pdf.resolution());
            if (!confirmPages(pages))
                return;
            const ResultWatch watch(m_grid);
            ExportProgress progress(m_grid->window(), table.rowCount(), QFileInfo(path).fileName(), pages);
            if (!document.print(pdf, 1, 0,
                                [&](qint64 done, qint64 total) { return progress(done, total) && watch.unchanged(); }))
                return; // cancelled: the unfinished file goes
        }
        if (QFileInfo(file.path()).size() == 0)
            throw exporting::ExportError(QStringLiteral("無法寫入檔案 %1").arg(QDir::toNativeSeparators(path)));
        file.commit();
    } catch (const exporting::ExportError &e) {
        ShowErrorReport(e.message());
    }
}

} // namespace toolkit
