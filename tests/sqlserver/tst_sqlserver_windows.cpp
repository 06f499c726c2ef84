// The whole lookup through the real windows, once, with every connection
// going to SQL Server's protocol: the test server serving the demo data, the
// FreeTDS driver underneath. Start-up, company switch, search, double-click
// on the browse result, bonded item list.

#include "TestServerProcess.h"

#include "app/Startup.h"
#include "app/UnitGlobal.h"
#include "bom/UQKVTBOM.h"
#include "pickers/UQKVTBOM_MQ.h"
#include "search/UQKVTBOM_Q.h"
#include "support/DemoFixture.h"
#include "support/RecordingPresenter.h"
#include "toolkit/DBGrid.h"

#include <QApplication>
#include <QtTest>

namespace {
const QString kPassword = QStringLiteral("Demo-Pw1");

void chooseCompany(const QString &shortName)
{
    const int i = FQKVTBOM->DBLookupComboBox1->findText(shortName);
    QVERIFY2(i >= 0, qPrintable(shortName));
    FQKVTBOM->DBLookupComboBox1->setCurrentIndex(i);
    emit FQKVTBOM->DBLookupComboBox1->activated(i);
}
} // namespace

class TestSqlServerWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::DemoFixture> m_demo;
    TestServerProcess m_server;

private slots:
    void initTestCase()
    {
        m_demo = std::make_unique<testsupport::DemoFixture>();
        QVERIFY2(m_demo->isValid(), qPrintable(m_demo->error()));
        QVERIFY2(m_server.start(m_demo->folder(), QStringLiteral("sa:") + kPassword), qPrintable(m_server.error()));
        UnitGlobal::ConnectionConfig.DbServer = m_server.dataSource();
        UnitGlobal::ConnectionConfig.DbLogin = QStringLiteral("sa");
        UnitGlobal::ConnectionConfig.DbPassword = kPassword;
        data::Connection::setDefaultTimeouts(5, 20);
    }
    void cleanupTestCase()
    {
        destroyForms();
        m_server.stop();
    }

    void wholeLookup()
    {
        RecordingPresenter shown;
        createForms();
        QVERIFY2(shown.shown.isEmpty(), qPrintable(shown.errors().join(QLatin1Char('\n'))));
        TFQKVTBOM *bom = FQKVTBOM;
        bom->showForm();
        QVERIFY(QTest::qWaitForWindowActive(bom));
        QVERIFY(bom->ADOConnection2->connectionString().contains(QStringLiteral("Data Source=") + m_server.dataSource()));
        QCOMPARE(bom->ADOConnection2->currentDatabase(), QStringLiteral("A01"));
        QCOMPARE(bom->DBLookupComboBox1->count(), 4);
        QCOMPARE(bom->DBLookupComboBox1->text(), QStringLiteral("鴻翔電子"));

        // Company switch, there and back.
        chooseCompany(QStringLiteral("沃斯特's 國際"));
        QCOMPARE(bom->ADOConnection2->currentDatabase(), QStringLiteral("Vostra"));
        chooseCompany(QStringLiteral("鴻翔電子"));
        QCOMPARE(bom->ADOConnection2->currentDatabase(), QStringLiteral("A01"));

        // Search: item numbers like P-1.
        bom->SpeedButton3->click();
        TFQKVTBOM_Q *dialog = FQKVTBOM_Q;
        QVERIFY(dialog->isVisible());
        dialog->PageControl1->setCurrentIndex(0);
        dialog->ComboBox1->setEditText(QStringLiteral("like"));
        dialog->Edit1->setText(QStringLiteral("P-1"));
        dialog->Edit1->setFocus();
        QTest::keyClick(dialog->Edit1, Qt::Key_Return);
        QVERIFY2(shown.shown.isEmpty(), qPrintable(shown.errors().join(QLatin1Char('\n'))));
        QStringList items;
        for (int r = 0; r < bom->ADOQuery4->recordCount(); ++r)
            items << bom->ADOQuery4->text(r, bom->ADOQuery4->fieldIndex(QStringLiteral("MF001"))).trimmed();
        QCOMPARE(items, QStringList({QStringLiteral("P-100"), QStringLiteral("P-105"), QStringLiteral("P-110"),
                                     QStringLiteral("P-120"), QStringLiteral("P-130"), QStringLiteral("p-150")}));
        QCOMPARE(bom->StatusBar1->panelText(1), QStringLiteral("總筆數為﹕6 筆"));

        // A double-click on the third row loads that header's detail.
        QAbstractItemModel *model = bom->DBGrid2->model();
        QCOMPARE(model->rowCount(), 6);
        const QRect cell = bom->DBGrid2->visualRect(model->index(2, 0));
        QTest::mouseClick(bom->DBGrid2->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(bom->DBGrid2->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(bom->SelectedItem, QStringLiteral("P-110"));
        QCOMPARE(bom->SelectedDate, QStringLiteral("20050801"));
        QCOMPARE(bom->PageControl1->currentWidget(), bom->TabSheet1);
        QCOMPARE(bom->ADOQuery3->recordCount(), 2);

        // The bonded item list reads A01 on the company connection.
        bom->SpeedButton1->click();
        TFQKVBOM_MQ *list = FQKVBOM_MQ;
        QVERIFY(list->isVisible());
        QCOMPARE(list->ADOQuery1->recordCount(), 21);
        QCOMPARE(list->DBGrid1->model()->index(0, 0).data().toString(), QStringLiteral("8800-01"));
        QCOMPARE(bom->ADOConnection2->currentDatabase(), QStringLiteral("A01"));
        QVERIFY2(shown.shown.isEmpty(), qPrintable(shown.errors().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestSqlServerWindows)
#include "tst_sqlserver_windows.moc"
