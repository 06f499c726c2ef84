// The whole lookup through the real windows, once, with every connection
// going to SQL Server's protocol: the test server serving the demo data, the
// FreeTDS driver underneath. Start-up, company switch, search, double-click
// on the browse result, bonded item list.

#include "TestServerProcess.h"

#include "app/UnitGlobal.h"
#include "support/WindowFixture.h"
#include "toolkit/DBGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using testsupport::child;

namespace {
const QString kPassword = QStringLiteral("Demo-Pw1");
} // namespace

class TestSqlServerWindows : public QObject {
    Q_OBJECT

    testsupport::WindowFixture m_windows;
    TestServerProcess m_server;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_windows.useDemoData(), qPrintable(m_windows.error()));
        QVERIFY2(m_server.start(m_windows.demo().folder(), QStringLiteral("sa:") + kPassword),
                 qPrintable(m_server.error()));
        UnitGlobal::ConnectionConfig.DbServer = m_server.dataSource();
        UnitGlobal::ConnectionConfig.DbLogin = QStringLiteral("sa");
        UnitGlobal::ConnectionConfig.DbPassword = kPassword;
        data::Connection::setDefaultTimeouts(5, 20);
    }
    void cleanupTestCase()
    {
        m_windows.destroyWindows();
        m_server.stop();
    }

    void wholeLookup()
    {
        RecordingPresenter &shown = m_windows.shown();
        m_windows.createWindows();
        QVERIFY2(shown.shown.isEmpty(), qPrintable(shown.errors().join(QLatin1Char('\n'))));
        QVERIFY2(m_windows.showMain(), qPrintable(m_windows.error()));
        TFQKVTBOM *bom = m_windows.bom();
        data::Connection *company = bom->companyConnection();
        QVERIFY(company->connectionString().contains(QStringLiteral("Data Source=") + m_server.dataSource()));
        QCOMPARE(company->currentDatabase(), QStringLiteral("A01"));
        auto *selector = child<QComboBox>(bom, "DBLookupComboBox1");
        QCOMPARE(selector->count(), 4);
        QCOMPARE(selector->currentText(), QStringLiteral("鴻翔電子"));

        // Company switch, there and back.
        QVERIFY(m_windows.chooseCompany(QStringLiteral("沃斯特's 國際")));
        QCOMPARE(company->currentDatabase(), QStringLiteral("Vostra"));
        QVERIFY(m_windows.chooseCompany(QStringLiteral("鴻翔電子")));
        QCOMPARE(company->currentDatabase(), QStringLiteral("A01"));

        // Search: item numbers like P-1.
        QVERIFY(m_windows.query());
        TFQKVTBOM_Q *dialog = m_windows.searchDialog();
        child<QTabWidget>(dialog, "PageControl1")->setCurrentIndex(0);
        child<QComboBox>(dialog, "ComboBox1")->setEditText(QStringLiteral("like"));
        auto *value = child<QLineEdit>(dialog, "Edit1");
        value->setText(QStringLiteral("P-1"));
        value->setFocus();
        QTest::keyClick(value, Qt::Key_Return);
        QVERIFY2(shown.shown.isEmpty(), qPrintable(shown.errors().join(QLatin1Char('\n'))));
        QCOMPARE(m_windows.browseColumn(QStringLiteral("MF001")),
                 QStringList({QStringLiteral("P-100"), QStringLiteral("P-105"), QStringLiteral("P-110"),
                              QStringLiteral("P-120"), QStringLiteral("P-130"), QStringLiteral("p-150")}));
        QCOMPARE(child<toolkit::StatusBar>(bom, "StatusBar1")->panelText(1), QStringLiteral("總筆數為﹕6 筆"));

        // A double-click on the third row loads that header's detail.
        auto *grid = child<toolkit::DBGrid>(bom, "DBGrid2");
        QAbstractItemModel *model = grid->model();
        QCOMPARE(model->rowCount(), 6);
        const QRect cell = grid->visualRect(model->index(2, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(bom->selectedItem(), QStringLiteral("P-110"));
        QCOMPARE(bom->selectedDate(), QStringLiteral("20050801"));
        QCOMPARE(child<QTabWidget>(bom, "PageControl1")->currentWidget(), child<QWidget>(bom, "TabSheet1"));
        QCOMPARE(child<data::Query>(bom, "ADOQuery3")->recordCount(), 2);

        // The bonded item list reads A01 on the company connection.
        child<QToolButton>(bom, "SpeedButton1")->click();
        TFQKVBOM_MQ *list = m_windows.itemList();
        QVERIFY(list->isVisible());
        QCOMPARE(child<data::Query>(list, "ADOQuery1")->recordCount(), 23);
        QCOMPARE(child<toolkit::DBGrid>(list, "DBGrid1")->model()->index(0, 0).data().toString(),
                 QStringLiteral("8800-01"));
        QCOMPARE(company->currentDatabase(), QStringLiteral("A01"));
        QVERIFY2(shown.shown.isEmpty(), qPrintable(shown.errors().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestSqlServerWindows)
#include "tst_sqlserver_windows.moc"
