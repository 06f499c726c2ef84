#pragma once

#include "data/Connection.h"
#include "data/Query.h"
#include "toolkit/Controls.h"
#include "toolkit/DBGrid.h"
#include "toolkit/DataSource.h"
#include "toolkit/Form.h"

#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

// The BOM window, the program's main window. Its controls are public: the
// other windows change them directly (the search dialog fills the browse
// result, grid and status bar; the date picker writes the date boxes).
class TFQKVTBOM : public toolkit::Form {
    Q_OBJECT
public:
    explicit TFQKVTBOM(QWidget *parent = nullptr);
    ~TFQKVTBOM() override;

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

    // Controls the other windows reach.
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    toolkit::DBGrid *DBGrid1 = nullptr;
    toolkit::DBGrid *DBGrid2 = nullptr;
    toolkit::DBEdit *DBEdit7 = nullptr;
    toolkit::DBEdit *DBEdit10 = nullptr;
    toolkit::StatusBar *StatusBar1 = nullptr;
    toolkit::DBLookupComboBox *DBLookupComboBox1 = nullptr;

    void LoadDetail();
    void ApplyBrowseLayout();
};

// The program-wide reference, set when the window is created.
extern TFQKVTBOM *FQKVTBOM;
