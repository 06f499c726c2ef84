#pragma once

#include "data/Connection.h"
#include "data/Query.h"
#include "toolkit/Controls.h"
#include "toolkit/DBGrid.h"
#include "toolkit/DataSource.h"
#include "toolkit/Form.h"
#include "ui_UQKVTBOM.h"

// The BOM window, the program's main window. The other windows reach it
// through the few methods below; its controls are its own (laid out in
// UQKVTBOM.ui, a private base).
//
// The implementation is split by concern: UQKVTBOM.cpp (layout, connections,
// company selection, commands), UQKVTBOMDetail.cpp (LoadDetail),
// UQKVTBOMBrowse.cpp (browse page), UQKVTBOMPaint.cpp (grid painting and the
// floating check box), UQKVTBOMDocument.cpp (what exports and printouts state).
class TFQKVTBOM : public toolkit::Form, private Ui::UQKVTBOM {
    Q_OBJECT
public:
    explicit TFQKVTBOM(QWidget *parent = nullptr);
    ~TFQKVTBOM() override;

    // The search dialog's search: runs the browse statement on the browse
    // result (on the company connection), lays out the browse grid, shows the
    // row count, and brings this window and its browse page to the front with
    // the focus in the grid. A failing statement throws DataError before any
    // of the rest happens.
    void showBrowseResult(const QStringList &statement);
    // The date picker's choice, as display text only, into the date box the
    // last date command named (使用日期 or 生效日期); before any, into none.
    void showPickedDate(const QString &text);
    // The company database the window's statements run on (the bonded item
    // list runs its statement there too).
    data::Connection *companyConnection() const { return ADOConnection2; }
    // Loads one header's lines onto the detail page, as a double-click on its
    // browse row does, without changing the page shown.
    void showDetail(const QString &item, const QString &date);
    // The same, then brings this window to the front on its detail page
    // (the BOM analysis window opens a header of its tree this way).
    void openDetail(const QString &item, const QString &date);

    const QString &companyCode() const { return CompanyCode; }
    // The company's short name, as the selector shows it (documents' headings).
    QString companyName() const;
    // The header key the last double-click or showDetail() asked for.
    const QString &selectedItem() const { return SelectedItem; }
    const QString &selectedDate() const { return SelectedDate; }
    // "DBEdit7" or "DBEdit10" after a date command; "" before.
    const QString &dateTarget() const { return DateTarget; }

    // The creation step's connections again, with the connection settings
    // now in force: the system connection, the company list and company
    // "A01", the company connection to "A01" with the detail and browse
    // results on it. Throws like the creation step; the caller reports.
    void reopenConnections();

signals:
    // The user asked for the connection settings (Preferences key, or the
    // context menu of the company panel or the status bar).
    void settingsRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Window state.
    QString CompanyCode;
    QString SelectedItem;
    QString SelectedDate;
    QString DateTarget;

    // Data components.
    data::Connection *ADOConnection1 = nullptr; // system database
    data::Query *ADOQuery1 = nullptr;           // company list
    toolkit::DataSource *DataSource1 = nullptr;
    data::Query *ADOQuery2 = nullptr;           // current company record
    toolkit::DataSource *DataSource2 = nullptr;
    data::Connection *ADOConnection2 = nullptr; // company database
    data::Query *ADOQuery3 = nullptr;           // BOM detail
    toolkit::DataSource *DataSource3 = nullptr;
    data::Query *ADOQuery4 = nullptr;           // browse result
    toolkit::DataSource *DataSource4 = nullptr;

    // The one control not in UQKVTBOM.ui: it floats over the detail grid.
    toolkit::DBCheckBox *DBCheckBox2 = nullptr;

    void LoadDetail();
    void ApplyBrowseLayout();

    // Event handlers.
    void FormCreate();
    void FormActivate();
    void SpeedButton2Click();  // Add
    void SpeedButton3Click();  // Query
    void SpeedButton8Click();  // Exit
    void SpeedButton10Click(); // date for DBEdit7
    void SpeedButton11Click(); // date for DBEdit10
    void SpeedButton1Click();  // item list
    void DBLookupComboBox1Click();
    void DBGrid1DrawColumnCell(const toolkit::DrawCellContext &cell);
    void DBGrid1KeyPress(QChar key);
    void DBGrid2DrawColumnCell(const toolkit::DrawCellContext &cell);
    void DBGrid2DblClick();

    // Reopens the company connection on the database of a company code.
    void ConnectCompany(const QString &code);

    // The BOM analysis command: in the context menus of the header panel and
    // the line grid, and Ctrl+B anywhere in the window; it opens the analysis
    // window on the header shown.
    void createAnalysisCommand();
    void AnalysisCommandClick();

    void createControls();
    void createSettingsCommand();
    void connectHandlers();
    void systemSetup();
    void openConnection(data::Connection *connection, const QString &database);
    void postPendingDetail();
    void paintCell(const toolkit::DrawCellContext &cell, bool underPicture);
    // Exports and printouts (UQKVTBOMDocument.cpp).
    void setUpDocuments();
    exporting::Heading detailHeading() const;
    void drawFlagPicture(const toolkit::DrawCellContext &cell);

    // The header a new detail line belongs to: MF001 and MF008 as stored, set
    // by LoadDetail when it loaded one header's lines; empty otherwise.
    QString m_shownItem;
    QString m_shownDate;
};

// The program-wide reference, set when the window is created.
extern TFQKVTBOM *FQKVTBOM;
