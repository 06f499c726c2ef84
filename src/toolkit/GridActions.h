#pragma once

#include "data/RowOrder.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QPrintPreviewDialog;
class QPrinter;

namespace exporting {
struct CellRange;
struct Table;
} // namespace exporting

namespace toolkit {

class DBGrid;
class FindBar;

// Asks where to save a file. The real one is the system's save dialog;
// tests install their own. The suggested path is in the folder last saved to.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // "" when the user cancels.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &suggestedPath,
                                 const QString &filter) = 0;
};
// nullptr restores the real dialog. Not owned.
void setFileChooser(FileChooser *chooser);

// Puts the cells the ranges touch on the clipboard as a spreadsheet takes
// them (exporting::copyCells: tab-separated text and an HTML table); the
// clipboard keeps what it held when there are no cells.
void copyCellsToClipboard(const exporting::Table &table, const std::vector<exporting::CellRange> &ranges);

// What a grid offers beyond showing its result, from its context menu and
// shortcuts: copy (Ctrl+C) and select all (Ctrl+A); sorting by a column on
// the client; the find bar (Ctrl+F, F3, Shift+F3); export to .xlsx and CSV;
// print with a preview, and PDF. Exports and printouts take the whole result
// as the grid shows it, with the grid's document heading. None of it moves
// the result's current row except sorting (which keeps the same record
// current) and a find (whose match becomes the current cell).
class GridActions : public QObject {
    Q_OBJECT
public:
    explicit GridActions(DBGrid *grid);
    ~GridActions() override;

    QAction *copyAction() const { return m_copy; }
    QAction *selectAllAction() const { return m_selectAll; }
    QAction *findAction() const { return m_find; }
    // Export and print of the whole grid: what a window offers for the page
    // the grid stands for.
    QList<QAction *> documentActions() const;

    // Commands of the grid's window, shown after the grid's own in its
    // context menu (the actions stay the window's).
    void addWindowActions(const QList<QAction *> &actions) { m_windowActions += actions; }

    // The context menu for a column position (-1: none, so no sorting).
    std::unique_ptr<QMenu> menu(int column);
    void showMenu(const QPoint &globalPos, int column);

    void copy();
    void sort(int column, data::SortOrder order);
    void openFind();
    FindBar *findBar() const;
    // Looks for the find bar's text from the current cell on.
    bool find(bool forward, bool includeCurrent);

    // Asks for a file and writes it; a failure goes to the error report.
    void exportFile(bool xlsx);
    void exportPdf();
    void print();
    // The preview print() shows, for the given printer (not shown here). Its
    // parent is the grid's window: destroy it before the window.
    std::unique_ptr<QPrintPreviewDialog> previewDialog(QPrinter &printer);

    // Exports of more rows than this show a progress dialog with 取消.
    static constexpr int ProgressRows = 10000;

private:
    QString suggestedPath(const QString &extension) const;
    QString chooseFile(const QString &caption, const QString &extension, const QString &filter);
    void rememberFolder(const QString &path);
    bool confirmPages(int pages);

    DBGrid *m_grid;
    QAction *m_copy, *m_selectAll, *m_sortUp, *m_sortDown, *m_find, *m_findNext, *m_findPrevious;
    QAction *m_exportXlsx, *m_exportCsv, *m_print, *m_pdf;
    QPointer<FindBar> m_findBar;
    int m_menuColumn = -1;
    QList<QAction *> m_windowActions;
};

} // namespace toolkit
